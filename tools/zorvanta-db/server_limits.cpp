/*
 * Checks a PostgreSQL store for the connection and session limits that keep stuck or runaway
 * programs from shutting out the schema's owner, and words each gap as a warning with the SQL that
 * would close it. missingServerLimits connects, stops with no findings unless the current user
 * owns the zorvanta schema, then reads the server's settings and every role besides the owner's
 * that may use the schema. warnAboutMissingServerLimits prints those findings to standard error
 * and turns a failed check into one warning. Built without ZORVANTA_DB_SERVER_CHECKS, the check
 * finds nothing.
 */
#include "server_limits.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <utility>

#include "error.h"

#ifdef ZORVANTA_DB_SERVER_CHECKS
#include "pg_connection.h"
#endif

namespace zdb {

#ifdef ZORVANTA_DB_SERVER_CHECKS
namespace {

// The sessions' defaults of the programs' role, with the values the README gives them.
const std::vector<std::pair<std::string, std::string>>& sessionLimits() {
    static const std::vector<std::pair<std::string, std::string>> limits = {
        {"statement_timeout", "10s"}, {"lock_timeout", "2s"}, {"idle_in_transaction_session_timeout", "15s"}};
    return limits;
}

// Connections kept free for the owner role and the superuser.
constexpr long kOwnerSlots = 30;

}  // namespace

std::vector<std::string> missingServerLimits(const std::string& uri) {
    cloud::pg::Connection c(uri);
    const auto owner = c.run(
        "SELECT 1 FROM pg_namespace n JOIN pg_roles r ON r.oid = n.nspowner WHERE n.nspname = 'zorvanta' AND r.rolname = current_user");
    // Connected as any other user, the roles are not looked at and nothing is reported.
    if (owner.rows() == 0) return {};

    std::vector<std::string> missing;
    const auto server = c.run(
        "SELECT current_setting('max_connections')::int8, current_setting('superuser_reserved_connections')::int8,"
        " current_setting('client_connection_check_interval')");
    // Slots open to roles that are not superusers: with max_connections 100 and 3 reserved, slots
    // is 97.
    const long slots = static_cast<long>(server.integer(0, 0) - server.integer(0, 1));
    if (server.text(0, 2) == "0")
        missing.push_back(
            "the server's client_connection_check_interval is 0, so a killed program's statement keeps its connection until "
            "it ends: ALTER SYSTEM SET client_connection_check_interval = '5s'");

    // The programs' roles: every role but the owner's that may use the schema (the ones the
    // store's upgrade gives its functions). A setting made for this database overrides one
    // made for every database.
    const auto roles = c.run(
        "SELECT quote_ident(r.rolname), r.rolconnlimit::int8, coalesce(s.setdatabase <> 0, false), c.item"
        " FROM pg_roles r"
        " LEFT JOIN pg_db_role_setting s ON s.setrole = r.oid"
        "  AND s.setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database()))"
        " LEFT JOIN LATERAL unnest(s.setconfig) AS c(item) ON true"
        " WHERE NOT r.rolsuper AND r.rolname !~ '^pg_' AND has_schema_privilege(r.oid, 'zorvanta', 'USAGE')"
        "  AND NOT pg_has_role(r.oid, (SELECT n.nspowner FROM pg_namespace n WHERE n.nspname = 'zorvanta'), 'MEMBER')"
        " ORDER BY 1, 3");
    struct Role {
        long connectionLimit = -1;
        std::map<std::string, std::string> settings;
    };
    std::map<std::string, Role> found;
    // The lateral join gives one row per setting item, and one row with a null item for a role
    // with no settings, so rows are merged by quoted role name. Ordering by the database flag puts
    // this database's rows last, so their values overwrite the ones set for every database.
    for (int i = 0; i < roles.rows(); ++i) {
        Role& role = found[roles.text(i, 0)];
        role.connectionLimit = static_cast<long>(roles.integer(i, 1));
        // A role without settings is still kept, so its connection limit is checked.
        if (roles.isNull(i, 3)) continue;
        const std::string item = roles.text(i, 3);
        const auto eq = item.find('=');
        if (eq != std::string::npos) role.settings[item.substr(0, eq)] = item.substr(eq + 1);
    }
    for (const auto& [name, role] : found) {
        const std::string who = "the programs' role " + name;
        // Leaves kOwnerSlots free: 97 slots suggest 67, and at 30 slots or fewer the suggestion
        // stays at 1.
        const std::string suggested = std::to_string(std::max(1L, slots - kOwnerSlots));
        // PostgreSQL stores -1 when a role has no connection limit.
        if (role.connectionLimit < 0)
            missing.push_back(who +
                              " has no connection limit, so its connections can take every slot and shut the owner role out: ALTER ROLE " +
                              name + " CONNECTION LIMIT " + suggested);
        else if (role.connectionLimit >= slots)
            missing.push_back(who + "'s connection limit (" + std::to_string(role.connectionLimit) + ") leaves none of the server's " +
                              std::to_string(slots) + " slots to the owner role: ALTER ROLE " + name + " CONNECTION LIMIT " + suggested);
        for (const auto& [setting, value] : sessionLimits()) {
            const auto it = role.settings.find(setting);
            // A timeout of 0 is switched off, so it counts as missing.
            if (it == role.settings.end() || it->second == "0")
                missing.push_back(who + " has no " + setting + ", so a stuck program can hold the store without end: ALTER ROLE " + name +
                                  " SET " + setting + " = '" + value + "'");
        }
    }
    return missing;
}
#else
// Without libpq there is no server store to check.
std::vector<std::string> missingServerLimits(const std::string&) { return {}; }
#endif

void warnAboutMissingServerLimits(const std::string& uri) {
    try {
        for (const auto& line : missingServerLimits(uri)) std::cerr << "zorvanta-db: warning: " << line << '\n';
    } catch (const cloud::Error& e) {
        // A failed connection or query becomes a warning rather than an error, so the command
        // still goes on.
        std::cerr << "zorvanta-db: warning: the programs' role's limits could not be checked: " << e.message() << '\n';
    }
}

}  // namespace zdb
