#pragma once

// The server store's tables and the functions through which the programs reach them.
//
// Two roles meet in a server store. The owner role (the maintenance console's) owns the
// schema "zorvanta", its tables and its functions. The programs connect as a role that
// holds nothing but USAGE on the schema and EXECUTE on the functions; every function runs
// as the owner (SECURITY DEFINER, with a fixed search_path) and decides itself what its
// caller may do:
//  - a connection is bound to an account only by the server: `sign_in` (after checking the
//    password proof) or `bind_session` (after finding the session token's hash) keep the
//    token's hash in a temporary table of that connection, owned by the owner role, which
//    the program role can neither write nor replace and which ends with the connection;
//  - a bound player reads the collections the pages read and writes users/<own uid> and
//    "active_games" records whose userId is their uid, before and after the write;
//  - an account whose address is listed in "admin" also writes every other player's
//    documents and "transactions"; nobody but the owner role writes "admin".
// The owner role (and a superuser) passes every check: the console works on everything.

namespace cloud::pg {

// The schema version these statements make.
inline constexpr long long kStoreSchemaVersion = 4;

// Tables, created when missing (the first version's tables stay as they are).
extern const char* const kStoreTables;
// Every function, replaced whole; then EXECUTE for the roles that may use the schema.
extern const char* const kStoreFunctions;

}  // namespace cloud::pg
