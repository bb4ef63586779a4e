/*
 * Holds the SQL that builds the PostgreSQL store. kStoreTables makes the zorvanta schema, its
 * tables and its meta rows. kStoreFunctions defines the functions that read, index, commit and log
 * documents and that keep accounts, sessions and sign-ins; it then grants roles EXECUTE on them
 * and upgrades older data. Both scripts can run again on an existing store, through IF NOT EXISTS,
 * ON CONFLICT DO NOTHING and CREATE OR REPLACE. kStoreTables must run first, because
 * kStoreFunctions alters field_index and its SQL functions name the tables. address_key folds only
 * the characters that kFillCaseFolds has put into case_folds.
 */
#include "postgres_schema.h"

namespace cloud::pg {

// Text columns compare byte by byte ("C"), as document ids do in the embedded store.
const char* const kStoreTables = R"sql(
CREATE SCHEMA IF NOT EXISTS zorvanta;
REVOKE ALL ON SCHEMA zorvanta FROM PUBLIC;
CREATE TABLE IF NOT EXISTS zorvanta.meta(key text COLLATE "C" PRIMARY KEY, value bigint NOT NULL);
INSERT INTO zorvanta.meta(key, value) VALUES ('pruned_through', 0), ('schema_version', 1) ON CONFLICT DO NOTHING;
-- The key of the store's locks on documents and addresses is hashed with this secret, so
-- that no caller can take one of them outside the store's functions.
INSERT INTO zorvanta.meta(key, value) VALUES ('lock_salt', (random() * 9.2e18)::bigint) ON CONFLICT DO NOTHING;
-- Commit numbers. A commit takes its number from the sequence, which no commit waits for;
-- a reader of the change log knows which numbers have landed (changes_after). Before the
-- sequence, the row 'sequence' in meta held the last number (taken over once, below).
CREATE SEQUENCE IF NOT EXISTS zorvanta.commit_numbers AS bigint MINVALUE 1;
DO $$
DECLARE
  n bigint := (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'sequence');
BEGIN
  IF n IS NOT NULL THEN
    PERFORM setval('zorvanta.commit_numbers', greatest(n, 1), n > 0);
    DELETE FROM zorvanta.meta m WHERE m.key = 'sequence';
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS zorvanta.documents(
  collection text COLLATE "C" NOT NULL, id text COLLATE "C" NOT NULL, data bytea NOT NULL, version bigint NOT NULL,
  PRIMARY KEY (collection, id));
CREATE TABLE IF NOT EXISTS zorvanta.field_index(
  collection text COLLATE "C" NOT NULL, field text COLLATE "C" NOT NULL, key bytea NOT NULL, id text COLLATE "C" NOT NULL,
  PRIMARY KEY (collection, field, key, id));
CREATE INDEX IF NOT EXISTS field_index_by_document ON zorvanta.field_index(collection, id);
CREATE TABLE IF NOT EXISTS zorvanta.changes(seq bigint NOT NULL, collection text COLLATE "C" NOT NULL, id text COLLATE "C" NOT NULL);
CREATE INDEX IF NOT EXISTS changes_by_seq ON zorvanta.changes(seq);
CREATE TABLE IF NOT EXISTS zorvanta.accounts(
  uid text COLLATE "C" PRIMARY KEY, email text NOT NULL, email_key text COLLATE "C" NOT NULL UNIQUE,
  password_hash text NOT NULL, created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS zorvanta.sessions(
  token_hash text COLLATE "C" PRIMARY KEY, uid text COLLATE "C" NOT NULL REFERENCES zorvanta.accounts(uid) ON DELETE CASCADE,
  created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS zorvanta.failed_sign_ins(email_key text COLLATE "C" NOT NULL, at bigint NOT NULL);
CREATE INDEX IF NOT EXISTS failed_sign_ins_by_key ON zorvanta.failed_sign_ins(email_key, at);
-- The full case folding of every character that folds (filled from the installing program's
-- Unicode tables): addresses are keyed on the server as the programs key them.
CREATE TABLE IF NOT EXISTS zorvanta.case_folds(ch text COLLATE "C" PRIMARY KEY, folded text COLLATE "C" NOT NULL);
)sql";

// Every function runs as its owner with search_path "zorvanta, pg_temp" (pg_temp last, so
// that nothing a caller puts there shadows a name). Refusals are SQLSTATE 42501.
const char* const kStoreFunctions = R"sql(
-- ---- who is calling ----

-- The owner role and its members (a superuser too): the maintenance console.
CREATE OR REPLACE FUNCTION zorvanta.is_owner() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT pg_has_role(session_user, n.nspowner, 'MEMBER') FROM pg_namespace n WHERE n.nspname = 'zorvanta'
$$;

CREATE OR REPLACE FUNCTION zorvanta.require_owner() RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.is_owner() THEN
    RAISE EXCEPTION 'Only the store''s owner role may do this' USING ERRCODE = '42501';
  END IF;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.token_hash(p_token text) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT encode(sha256(convert_to(p_token, 'UTF8')), 'hex')
$$;

-- The index key of a text value (the store's order-preserving encoding): rank tag 0x50,
-- the bytes, the terminator 00 01 (a text from the server holds no 00 byte to escape).
CREATE OR REPLACE FUNCTION zorvanta.text_key(p_text text) RETURNS bytea LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT '\x50'::bytea || convert_to(p_text, 'UTF8') || '\x0001'::bytea
$$;

-- This connection's sign-in record: a temporary table (gone with the connection) that only
-- these functions make. One the caller made under that name is not taken for it.
CREATE OR REPLACE FUNCTION zorvanta.binding_table() RETURNS regclass LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  t regclass := to_regclass('pg_temp.zorvanta_binding');
BEGIN
  IF t IS NOT NULL AND (SELECT c.relowner FROM pg_class c WHERE c.oid = t) <> (SELECT r.oid FROM pg_roles r WHERE r.rolname = current_user) THEN
    RAISE EXCEPTION 'This connection''s sign-in was not made by the store' USING ERRCODE = '42501';
  END IF;
  RETURN t;
END $$;

-- The account this connection is signed in to, or NULL. A session ended anywhere (a
-- sign-out on another connection, a deleted account) ends the binding with it.
CREATE OR REPLACE FUNCTION zorvanta.bound_uid() RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
BEGIN
  IF zorvanta.binding_table() IS NULL THEN RETURN NULL; END IF;
  SELECT s.uid INTO u FROM pg_temp.zorvanta_binding b JOIN zorvanta.sessions s ON s.token_hash = b.token_hash LIMIT 1;
  RETURN u;
END $$;

-- Binds this connection to the session whose token is given (NULL: to nobody). Returns
-- the session's uid, or NULL when the store knows no such session.
CREATE OR REPLACE FUNCTION zorvanta.bind_session(p_token text) RETURNS text LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  h text;
  u text;
BEGIN
  IF zorvanta.binding_table() IS NULL THEN
    CREATE TEMPORARY TABLE zorvanta_binding(token_hash text NOT NULL);
  END IF;
  DELETE FROM pg_temp.zorvanta_binding;
  IF p_token IS NULL THEN RETURN NULL; END IF;
  h := zorvanta.token_hash(p_token);
  SELECT s.uid INTO u FROM zorvanta.sessions s WHERE s.token_hash = h;
  IF u IS NOT NULL THEN
    INSERT INTO pg_temp.zorvanta_binding(token_hash) VALUES (h);
  END IF;
  RETURN u;
END $$;

-- ---- addresses ----

-- An address as the programs compare it: without the ASCII white space around it.
CREATE OR REPLACE FUNCTION zorvanta.trimmed_address(p_email text) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT btrim(p_email, ' ' || chr(9) || chr(10) || chr(11) || chr(12) || chr(13))
$$;

-- The key an address's account is kept under: the trimmed address, every character fully
-- case folded (the programs' own key). Depends on no locale of the server.
CREATE OR REPLACE FUNCTION zorvanta.address_key(p_email text) RETURNS text LANGUAGE sql STABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT coalesce(string_agg(coalesce(f.folded, c.ch), '' ORDER BY c.n), '')
  FROM regexp_split_to_table(zorvanta.trimmed_address(p_email), '') WITH ORDINALITY AS c(ch, n)
  LEFT JOIN zorvanta.case_folds f ON f.ch = c.ch
$$;

-- The key earlier versions kept some accounts under: only the ASCII letters lower-cased.
CREATE OR REPLACE FUNCTION zorvanta.older_address_key(p_email text) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT translate(zorvanta.trimmed_address(p_email), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')
$$;

-- The account an address signs in to (all NULL when none): the one kept under the address's
-- key, else one that an earlier version kept under the older key and whose own address has
-- this key. Run by the store's functions only (it reads the table as its caller).
CREATE OR REPLACE FUNCTION zorvanta.account_for(p_email text) RETURNS zorvanta.accounts LANGUAGE plpgsql STABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  k text := zorvanta.address_key(p_email);
  a zorvanta.accounts;
BEGIN
  SELECT * INTO a FROM zorvanta.accounts x WHERE x.email_key = k;
  IF a.uid IS NULL THEN
    SELECT * INTO a FROM zorvanta.accounts x
      WHERE x.email_key = zorvanta.older_address_key(p_email) AND zorvanta.address_key(x.email) = k;
  END IF;
  RETURN a;
END $$;

-- The text in an index key of a whole text value (NULL for any other key).
CREATE OR REPLACE FUNCTION zorvanta.key_text(p_key bytea) RETURNS text LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT CASE WHEN octet_length(p_key) >= 3 AND octet_length(p_key) < 256 AND get_byte(p_key, 0) = 80
                   AND substring(p_key FROM octet_length(p_key) - 1) = '\x0001'::bytea
                   AND position('\x00'::bytea IN substring(p_key FROM 2 FOR octet_length(p_key) - 3)) = 0
              THEN convert_from(substring(p_key FROM 2 FOR octet_length(p_key) - 3), 'UTF8') END
$$;

-- An administrator: an account whose address has the key of an address listed (as "email")
-- in "admin", however either is spelt. Run by the store's functions only.
CREATE OR REPLACE FUNCTION zorvanta.admin_account(p_uid text) RETURNS boolean LANGUAGE sql STABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM zorvanta.accounts a JOIN zorvanta.field_index f ON f.collection = 'admin' AND f.field = 'email'
                 WHERE a.uid = p_uid AND zorvanta.address_key(zorvanta.key_text(f.key)) = zorvanta.address_key(a.email))
$$;

-- Whether the signed-in account is an administrator; nobody else's is asked.
CREATE OR REPLACE FUNCTION zorvanta.is_admin(p_uid text) RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.is_owner() AND p_uid IS DISTINCT FROM zorvanta.bound_uid() THEN
    RAISE EXCEPTION 'Only the signed-in account''s own rights are answered' USING ERRCODE = '42501';
  END IF;
  RETURN zorvanta.admin_account(p_uid);
END $$;

-- ---- what the caller may do ----

CREATE OR REPLACE FUNCTION zorvanta.require_signed_in() RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text := zorvanta.bound_uid();
BEGIN
  IF u IS NULL THEN
    RAISE EXCEPTION 'Sign in before using the store' USING ERRCODE = '42501';
  END IF;
  RETURN u;
END $$;

-- Whether the caller reads a whole collection: administrators and the owner read everything;
-- a player the game records the crash game shows ("active_games", "game_history"). The
-- list of administrators is asked by the login page of every signed-in account: a player is
-- answered nothing (false), never refused. Other collections are refused: a player reads
-- only their own record and other players' names and pictures (read_fields).
CREATE OR REPLACE FUNCTION zorvanta.may_read(p_collection text) RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
BEGIN
  IF zorvanta.is_owner() THEN RETURN true; END IF;
  u := zorvanta.require_signed_in();
  IF p_collection IN ('active_games', 'game_history', 'open_rounds') OR zorvanta.admin_account(u) THEN RETURN true; END IF;
  IF p_collection = 'admin' THEN RETURN false; END IF;
  RAISE EXCEPTION 'A player does not read the collection "%"', p_collection USING ERRCODE = '42501';
END $$;

CREATE OR REPLACE FUNCTION zorvanta.check_read(p_collection text) RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.may_read(p_collection) THEN
    RAISE EXCEPTION 'A player does not read the list of administrators' USING ERRCODE = '42501';
  END IF;
END $$;

-- Whether the caller reads one document whole (false: answered as if it were not there).
CREATE OR REPLACE FUNCTION zorvanta.may_read_document(p_collection text, p_id text) RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF p_collection = 'users' AND NOT zorvanta.is_owner() AND zorvanta.require_signed_in() = p_id THEN RETURN true; END IF;
  RETURN zorvanta.may_read(p_collection);
END $$;

CREATE OR REPLACE FUNCTION zorvanta.check_read_document(p_collection text, p_id text) RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.may_read_document(p_collection, p_id) THEN
    RAISE EXCEPTION 'A player does not read the list of administrators' USING ERRCODE = '42501';
  END IF;
END $$;

-- Whether the caller may change the document as it is stored now (before the write).
CREATE OR REPLACE FUNCTION zorvanta.check_path(p_collection text, p_id text) RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
BEGIN
  IF zorvanta.is_owner() THEN RETURN; END IF;
  u := zorvanta.require_signed_in();
  IF p_collection = 'admin' THEN
    RAISE EXCEPTION 'The list of administrators is kept with the maintenance console' USING ERRCODE = '42501';
  END IF;
  IF zorvanta.admin_account(u) THEN RETURN; END IF;
  IF p_collection = 'users' AND p_id = u THEN RETURN; END IF;
  IF p_collection IN ('active_games', 'open_rounds') THEN
    IF EXISTS (SELECT 1 FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id)
       AND NOT EXISTS (SELECT 1 FROM zorvanta.field_index f WHERE f.collection = p_collection AND f.field = 'userId'
                         AND f.key = zorvanta.text_key(u) AND f.id = p_id) THEN
      RAISE EXCEPTION 'The game record %/% is another player''s', p_collection, p_id USING ERRCODE = '42501';
    END IF;
    RETURN;
  END IF;
  RAISE EXCEPTION 'A player writes only their own documents, not %/%', p_collection, p_id USING ERRCODE = '42501';
END $$;

-- ---- documents ----

CREATE OR REPLACE FUNCTION zorvanta.read_document(p_collection text, p_id text)
RETURNS TABLE(data bytea, version bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.may_read_document(p_collection, p_id) THEN RETURN; END IF;
  RETURN QUERY SELECT d.data, d.version FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id;
END $$;

-- The named top-level fields of one document (those it has), as a document of their own.
-- Of another player's record a player reads the name and the picture only, as the crash
-- game's panels show them. A damaged document goes whole to a caller who may read it
-- whole, whose program reports the damage.
CREATE OR REPLACE FUNCTION zorvanta.read_fields(p_collection text, p_id text, p_fields text[])
RETURNS TABLE(data bytea, version bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  d zorvanta.documents;
  restricted boolean := p_collection = 'users' AND NOT zorvanta.is_owner() AND zorvanta.require_signed_in() IS DISTINCT FROM p_id
                        AND NOT zorvanta.admin_account(zorvanta.bound_uid());
  kept bytea := '';
  n bigint := 0;
  f record;
BEGIN
  IF restricted THEN
    IF EXISTS (SELECT 1 FROM unnest(p_fields) AS x(name) WHERE x.name IS NULL OR x.name NOT IN ('displayName', 'profileImage')) THEN
      RAISE EXCEPTION 'Of another player''s record a player reads only "displayName" and "profileImage"' USING ERRCODE = '42501';
    END IF;
  ELSIF NOT zorvanta.may_read_document(p_collection, p_id) THEN
    RETURN;
  END IF;
  SELECT * INTO d FROM zorvanta.documents x WHERE x.collection = p_collection AND x.id = p_id;
  IF d.id IS NULL THEN RETURN; END IF;
  BEGIN
    FOR f IN SELECT e.field, e.value_start, e.value_end FROM zorvanta.document_fields(d.data) e WHERE e.field = ANY (p_fields) LOOP
      kept := kept || zorvanta.varint_bytes(octet_length(convert_to(f.field, 'UTF8'))) || convert_to(f.field, 'UTF8')
              || substring(d.data FROM f.value_start + 1 FOR f.value_end - f.value_start);
      n := n + 1;
    END LOOP;
  EXCEPTION WHEN SQLSTATE '22P03' OR SQLSTATE '22021' THEN
    IF restricted THEN RAISE; END IF;
    RETURN QUERY SELECT d.data, d.version;
    RETURN;
  END;
  RETURN QUERY SELECT zorvanta.varint_bytes(n) || kept, d.version;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.collection_documents(p_collection text)
RETURNS TABLE(id text, data bytea, version bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.may_read(p_collection) THEN RETURN; END IF;
  RETURN QUERY SELECT d.id::text, d.data, d.version FROM zorvanta.documents d WHERE d.collection = p_collection ORDER BY d.id;
END $$;

-- One page of an index range with the documents: rows after (p_after_key, p_after_id)
-- unless p_first, at most p_page of them (all when p_page < 0). Each index row fetches
-- its document by key (the OFFSET 0 keeps the planner from turning that into a scan of
-- the whole collection when its statistics are not there yet).
CREATE OR REPLACE FUNCTION zorvanta.scan_index(p_collection text, p_field text, p_lower bytea, p_upper bytea, p_page bigint,
                                               p_after_key bytea, p_after_id text, p_first boolean, p_descending boolean)
RETURNS TABLE(id text, data bytea, version bigint, key bytea) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET jit = off AS $$
BEGIN
  IF NOT zorvanta.may_read(p_collection) THEN RETURN; END IF;
  IF p_descending THEN
    RETURN QUERY SELECT f.id::text, d.data, d.version, f.key FROM zorvanta.field_index f CROSS JOIN LATERAL (
        SELECT x.data, x.version FROM zorvanta.documents x WHERE x.collection = f.collection AND x.id = f.id OFFSET 0) d
      WHERE f.collection = p_collection AND f.field = p_field AND f.key >= p_lower AND f.key < p_upper
        AND (p_first OR (f.key, f.id) < (p_after_key, p_after_id))
      ORDER BY f.key DESC, f.id DESC LIMIT CASE WHEN p_page < 0 THEN NULL ELSE p_page END;
  ELSE
    RETURN QUERY SELECT f.id::text, d.data, d.version, f.key FROM zorvanta.field_index f CROSS JOIN LATERAL (
        SELECT x.data, x.version FROM zorvanta.documents x WHERE x.collection = f.collection AND x.id = f.id OFFSET 0) d
      WHERE f.collection = p_collection AND f.field = p_field AND f.key >= p_lower AND f.key < p_upper
        AND (p_first OR (f.key, f.id) > (p_after_key, p_after_id))
      ORDER BY f.key, f.id LIMIT CASE WHEN p_page < 0 THEN NULL ELSE p_page END;
  END IF;
END $$;

-- Documents in id order after p_after_id (NULL: from the first), at most p_page of them
-- (all when p_page < 0): a query without filters or orderings, read a page at a time.
CREATE OR REPLACE FUNCTION zorvanta.documents_after(p_collection text, p_after_id text, p_page bigint)
RETURNS TABLE(id text, data bytea, version bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET jit = off AS $$
BEGIN
  IF NOT zorvanta.may_read(p_collection) THEN RETURN; END IF;
  RETURN QUERY SELECT d.id::text, d.data, d.version FROM zorvanta.documents d
    WHERE d.collection = p_collection AND (p_after_id IS NULL OR d.id > p_after_id)
    ORDER BY d.id LIMIT CASE WHEN p_page < 0 THEN NULL ELSE p_page END;
END $$;

-- The number in an index key of a number (rank tag 0x30, then 00 for NaN, else 01, the
-- order-preserving form of the double and the integer's distance from it): the double, as
-- the embedded store adds it up. Plain SQL on the key alone, so that the planner inlines
-- it into the aggregation's scan instead of calling a function for every row.
CREATE OR REPLACE FUNCTION zorvanta.key_byte(p_key bytea, p_at integer) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN get_byte(p_key, 2) >= 128 THEN get_byte(p_key, 2 + p_at) ELSE 255 - get_byte(p_key, 2 + p_at) END
$$;

CREATE OR REPLACE FUNCTION zorvanta.key_exponent(p_key bytea) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ((zorvanta.key_byte(p_key, 0) & 127) << 4) | (zorvanta.key_byte(p_key, 1) >> 4)
$$;

CREATE OR REPLACE FUNCTION zorvanta.key_mantissa(p_key bytea) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ((zorvanta.key_byte(p_key, 1) & 15)::bigint << 48) | (zorvanta.key_byte(p_key, 2)::bigint << 40)
       | (zorvanta.key_byte(p_key, 3)::bigint << 32) | (zorvanta.key_byte(p_key, 4)::bigint << 24)
       | (zorvanta.key_byte(p_key, 5)::bigint << 16) | (zorvanta.key_byte(p_key, 6)::bigint << 8) | zorvanta.key_byte(p_key, 7)::bigint
$$;

CREATE OR REPLACE FUNCTION zorvanta.key_number(p_key bytea) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE
    WHEN get_byte(p_key, 1) = 0 THEN 'NaN'::double precision
    WHEN zorvanta.key_exponent(p_key) = 2047 THEN CASE WHEN get_byte(p_key, 2) >= 128 THEN 'Infinity'::double precision
                                                       ELSE '-Infinity'::double precision END
    ELSE (CASE WHEN get_byte(p_key, 2) >= 128 THEN 1.0::double precision ELSE -1.0::double precision END)
       * (zorvanta.key_mantissa(p_key) + CASE WHEN zorvanta.key_exponent(p_key) = 0 THEN 0 ELSE 4503599627370496 END)::double precision
       * power(2.0::double precision, (greatest(zorvanta.key_exponent(p_key), 1) - 1075)::double precision)
  END
$$;

-- Each index row of a number keeps the number itself (num) and every row its key's rank tag
-- (tag: 16 null, 48 number), so that sums read them instead of decoding keys; the index by
-- (collection, field, id) hands a field's rows over in id order without a sort.
ALTER TABLE zorvanta.field_index ADD COLUMN IF NOT EXISTS tag smallint GENERATED ALWAYS AS (get_byte(key, 0)) STORED;
ALTER TABLE zorvanta.field_index ADD COLUMN IF NOT EXISTS num double precision
  GENERATED ALWAYS AS (CASE WHEN get_byte(key, 0) = 48 THEN zorvanta.key_number(key) END) STORED;
CREATE INDEX IF NOT EXISTS field_index_by_field_id ON zorvanta.field_index(collection, field, id) INCLUDE (tag, num);

-- A count and sums over a query's documents, from the index alone: no document leaves
-- the server. A document counts when, for every i, its field p_fields[i] holds a key in
-- [p_lowers[i], p_uppers[i]) (the query's filters, and its orderings over every key).
-- Row 0 holds the count (in numbers); row i the sum over p_sums[i]: its numbers, how many
-- held a number and how many something else but null. The numbers are added one after
-- the other in the order in which the embedded store's scan meets them (the key of
-- p_scan_field, descending when p_scan_descending, then the id; by id without a scan
-- field), so that sums of fractions come out the same to the last bit: the rows are
-- sorted first and summed as they come, on one process (no parallel workers). A sum that
-- goes past the largest double (where C++ gives infinity and the server an error) answers
-- a single row -1: the program then adds up itself. The ordered sums sort in memory
-- (work_mem) up to about a million documents.
CREATE OR REPLACE FUNCTION zorvanta.aggregate_index(p_collection text, p_fields text[], p_lowers bytea[], p_uppers bytea[],
                                                    p_scan_field text, p_scan_descending boolean, p_sums text[])
RETURNS TABLE(sum_no bigint, total double precision, numbers bigint, others bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET work_mem = '64MB' SET jit = off SET max_parallel_workers_per_gather = 0 AS $$
BEGIN
  IF NOT zorvanta.may_read(p_collection) THEN RETURN; END IF;
  BEGIN
    IF cardinality(p_fields) = 0 THEN
      -- The whole collection, by id: a count of its documents, each field's rows in id order.
      RETURN QUERY SELECT 0::bigint, NULL::double precision, count(*), 0::bigint FROM zorvanta.documents d
        WHERE d.collection = p_collection;
      RETURN QUERY SELECT w.ord, a.* FROM unnest(p_sums) WITH ORDINALITY AS w(field, ord) CROSS JOIN LATERAL (
        SELECT 0.0::double precision + coalesce(sum(v.num), 0.0), count(v.num), count(*) FILTER (WHERE v.tag NOT IN (16, 48))
        FROM (SELECT x.num, x.tag FROM zorvanta.field_index x WHERE x.collection = p_collection AND x.field = w.field
              ORDER BY x.id) AS v) AS a;
      RETURN;
    END IF;
    RETURN QUERY
    WITH matched AS (
      SELECT x.id FROM unnest(p_fields, p_lowers, p_uppers) AS q(field, lower, upper)
        JOIN zorvanta.field_index x ON x.collection = p_collection AND x.field = q.field AND x.key >= q.lower AND x.key < q.upper
      GROUP BY x.id HAVING count(*) = cardinality(p_fields)
    ), placed AS (
      SELECT m.id, s.key AS scan_key FROM matched m
        LEFT JOIN zorvanta.field_index s ON s.collection = p_collection AND s.field = p_scan_field AND s.id = m.id
    )
    SELECT 0::bigint, NULL::double precision, count(*), 0::bigint FROM matched
    UNION ALL
    SELECT w.ord, a.* FROM unnest(p_sums) WITH ORDINALITY AS w(field, ord) CROSS JOIN LATERAL (
      SELECT 0.0::double precision + coalesce(sum(o.num), 0.0), count(o.num), count(*) FILTER (WHERE o.tag NOT IN (16, 48))
      FROM (SELECT v.num, v.tag FROM zorvanta.field_index v JOIN placed p ON p.id = v.id
            WHERE v.collection = p_collection AND v.field = w.field
            ORDER BY CASE WHEN p_scan_descending THEN NULL ELSE p.scan_key END, CASE WHEN p_scan_descending THEN p.scan_key END DESC,
                     CASE WHEN p_scan_descending THEN NULL ELSE p.id END, CASE WHEN p_scan_descending THEN p.id END DESC) AS o) AS a;
  EXCEPTION WHEN numeric_value_out_of_range THEN
    RETURN QUERY SELECT -1::bigint, NULL::double precision, NULL::bigint, NULL::bigint;
  END;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.document_version(p_collection text, p_id text) RETURNS bigint LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.check_read_document(p_collection, p_id);
  RETURN COALESCE((SELECT d.version FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id), 0);
END $$;

-- ---- what a document holds ----
-- A document is the store's value encoding of a map: the number of fields, then each
-- field's name (a length and its bytes) and its value (a tag and what follows it). The
-- server reads it itself, so that the index it keeps follows the documents and not what a
-- program says about them. Positions count from 0. A malformed document is refused (22P03).

CREATE OR REPLACE FUNCTION zorvanta.malformed(p_why text) RETURNS void LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  RAISE EXCEPTION 'Malformed document: %', p_why USING ERRCODE = '22P03';
END $$;

-- The varint at p_at: its 64 bits (as a bigint) and the position after it.
CREATE OR REPLACE FUNCTION zorvanta.read_varint(p_data bytea, INOUT p_at integer, OUT value bigint) LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  b integer;
  shift integer := 0;
BEGIN
  value := 0;
  LOOP
    IF p_at >= octet_length(p_data) OR shift > 63 THEN PERFORM zorvanta.malformed('a number runs past its end'); END IF;
    b := get_byte(p_data, p_at);
    p_at := p_at + 1;
    value := value | ((b & 127)::bigint << shift);
    EXIT WHEN b < 128;
    shift := shift + 7;
  END LOOP;
END $$;

-- A length at p_at that fits in what follows it.
CREATE OR REPLACE FUNCTION zorvanta.read_length(p_data bytea, INOUT p_at integer, OUT value bigint) LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  SELECT r.p_at, r.value INTO p_at, value FROM zorvanta.read_varint(p_data, p_at) r;
  IF value < 0 OR value > octet_length(p_data) - p_at THEN PERFORM zorvanta.malformed('a length runs past the end'); END IF;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.varint_bytes(p_value bigint) RETURNS bytea LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  acc bytea := '';
  v bigint := p_value;
BEGIN
  WHILE v >= 128 LOOP
    acc := acc || set_byte('\x00'::bytea, 0, ((v & 127) | 128)::integer);
    v := v >> 7;
  END LOOP;
  RETURN acc || set_byte('\x00'::bytea, 0, v::integer);
END $$;

-- The position after the value at p_at, stepping through nested values without recursion
-- or queries (a long history is stepped over, not decoded: every statement here is a plain
-- expression). remaining[i]: values still to step over at level i; maps[i]: each of them comes
-- with its name. need: 0 a tag next, 1 a name's length, 2 a varint to skip, 3 a length
-- of bytes to skip, 4 a count of values.
CREATE OR REPLACE FUNCTION zorvanta.value_end(p_data bytea, p_at integer, p_depth integer) RETURNS integer LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  size integer := octet_length(p_data);
  pos integer := p_at;
  remaining bigint[] := ARRAY[1];
  maps boolean[] := ARRAY[false];
  level integer := 1;
  tag integer;
  b integer;
  v bigint;
  shift integer;
  need integer;
BEGIN
  WHILE level > 0 LOOP
    IF remaining[level] = 0 THEN
      level := level - 1;
      CONTINUE;
    END IF;
    remaining[level] := remaining[level] - 1;
    need := CASE WHEN maps[level] THEN 1 ELSE 0 END;
    LOOP
      IF need <> 0 THEN  -- a varint, most often of one byte (read_varint inline: a call here is a query)
        IF pos >= size THEN PERFORM zorvanta.malformed('a number runs past the end'); END IF;
        v := get_byte(p_data, pos);
        pos := pos + 1;
        IF v >= 128 THEN
          v := v & 127;
          shift := 7;
          LOOP
            IF pos >= size OR shift > 63 THEN PERFORM zorvanta.malformed('a number runs past the end'); END IF;
            b := get_byte(p_data, pos);
            pos := pos + 1;
            v := v | ((b & 127)::bigint << shift);
            EXIT WHEN b < 128;
            shift := shift + 7;
          END LOOP;
        END IF;
        IF need = 1 OR need = 3 THEN
          IF v < 0 OR v > size - pos THEN PERFORM zorvanta.malformed('a length runs past the end'); END IF;
          pos := pos + v::integer;
        ELSIF need = 4 THEN
          IF v < 0 OR v > size - pos THEN PERFORM zorvanta.malformed('a count runs past the end'); END IF;
          level := level + 1;
          IF p_depth + level - 1 > 64 THEN PERFORM zorvanta.malformed('nested too deeply'); END IF;
          remaining[level] := v;
          maps[level] := tag = 9;
        END IF;
        EXIT WHEN need <> 1;
      END IF;
      IF pos >= size THEN PERFORM zorvanta.malformed('a value runs past the end'); END IF;
      tag := get_byte(p_data, pos);
      pos := pos + 1;
      need := CASE WHEN tag IN (3, 5) THEN 2 WHEN tag IN (6, 7) THEN 3 WHEN tag IN (8, 9, 11) THEN 4 ELSE 0 END;
      IF need = 0 THEN
        IF tag = 4 THEN
          IF pos + 8 > size THEN PERFORM zorvanta.malformed('a number runs past the end'); END IF;
          pos := pos + 8;
        ELSIF tag NOT IN (0, 1, 2, 10) THEN
          PERFORM zorvanta.malformed('unknown tag');
        END IF;
        EXIT;
      END IF;
    END LOOP;
  END LOOP;
  RETURN pos;
END $$;

-- Bytes as the index keys hold texts: each 00 followed by FF, then 00 01.
CREATE OR REPLACE FUNCTION zorvanta.terminated(p_bytes bytea) RETURNS bytea LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  rest bytea := p_bytes;
  acc bytea := '';
  at integer;
BEGIN
  LOOP
    at := position('\x00'::bytea IN rest);
    EXIT WHEN at = 0;
    acc := acc || substring(rest FROM 1 FOR at) || '\xff'::bytea;
    rest := substring(rest FROM at + 1);
  END LOOP;
  RETURN acc || rest || '\x0001'::bytea;
END $$;

-- The 64 bits of a double in the order-preserving form of the index keys (-0 as 0).
CREATE OR REPLACE FUNCTION zorvanta.orderable_bits(p_bits bigint) RETURNS bytea LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT int8send(CASE WHEN p_bits = (-9223372036854775807 - 1) THEN (-9223372036854775807 - 1)
                       WHEN p_bits < 0 THEN ~p_bits ELSE p_bits | (-9223372036854775807 - 1) END)
$$;

-- The index key of the value at p_at as the programs make it (sortKey), given that p_used
-- bytes of the key come before it: nothing more is added once 256 are there (the caller
-- cuts the whole key to 256). next is the position after the value.
CREATE OR REPLACE FUNCTION zorvanta.value_key(p_data bytea, p_at integer, p_used integer, p_depth integer, OUT key bytea, OUT next integer)
LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  top constant bigint := -9223372036854775807 - 1;
  size integer := octet_length(p_data);
  tag integer;
  pos integer;
  v bigint;
  n bigint;
  i bigint;
  d double precision;
  names bytea[] := '{}';
  starts integer[] := '{}';
  e record;
  r record;
BEGIN
  IF p_depth > 64 THEN PERFORM zorvanta.malformed('nested too deeply'); END IF;
  IF p_used >= 256 THEN
    key := '';
    next := zorvanta.value_end(p_data, p_at, p_depth);
    RETURN;
  END IF;
  IF p_at >= size THEN PERFORM zorvanta.malformed('a value runs past the end'); END IF;
  tag := get_byte(p_data, p_at);
  pos := p_at + 1;
  IF tag = 0 THEN
    key := '\x10';
  ELSIF tag IN (1, 2) THEN
    key := CASE WHEN tag = 2 THEN '\x2001'::bytea ELSE '\x2000'::bytea END;
  ELSIF tag = 3 THEN
    SELECT x.p_at, x.value INTO pos, v FROM zorvanta.read_varint(p_data, pos) x;
    i := ((v >> 1) & 9223372036854775807) # (-(v & 1));
    -- An integer sorts by its nearest double, then by its exact distance from it.
    d := i::double precision;
    key := '\x3001'::bytea || zorvanta.orderable_bits(('x' || encode(float8send(d), 'hex'))::bit(64)::bigint)
           || int8send(CASE WHEN d >= 9223372036854775808::double precision THEN (i - 9223372036854775807) - 1 ELSE i - d::bigint END # top);
  ELSIF tag = 4 THEN
    IF pos + 8 > size THEN PERFORM zorvanta.malformed('a number runs past the end'); END IF;
    v := 0;
    FOR b IN 0..7 LOOP
      v := v | (get_byte(p_data, pos + b)::bigint << (8 * b));
    END LOOP;
    pos := pos + 8;
    IF (v & 9218868437227405312) = 9218868437227405312 AND (v & 4503599627370495) <> 0 THEN
      key := '\x3000';  -- NaN, below every other number
    ELSE
      key := '\x3001'::bytea || zorvanta.orderable_bits(v) || '\x8000000000000000'::bytea;
    END IF;
  ELSIF tag = 5 THEN
    SELECT x.p_at, x.value INTO pos, v FROM zorvanta.read_varint(p_data, pos) x;
    key := '\x40'::bytea || int8send((((v >> 1) & 9223372036854775807) # (-(v & 1))) # top);
  ELSIF tag IN (6, 7) THEN
    SELECT x.p_at, x.value INTO pos, v FROM zorvanta.read_length(p_data, pos) x;
    key := CASE WHEN tag = 6 THEN '\x50'::bytea ELSE '\x60'::bytea END || zorvanta.terminated(substring(p_data FROM pos + 1 FOR v::integer));
    pos := pos + v::integer;
  ELSIF tag IN (8, 11) THEN
    SELECT x.p_at, x.value INTO pos, n FROM zorvanta.read_varint(p_data, pos) x;
    IF n < 0 OR n > size - pos THEN PERFORM zorvanta.malformed('a count runs past the end'); END IF;
    key := CASE WHEN tag = 8 THEN '\x70'::bytea ELSE '\xa0'::bytea END;
    FOR k IN 1..n LOOP
      IF p_used + octet_length(key) >= 256 THEN
        next := zorvanta.value_end(p_data, p_at, p_depth);
        RETURN;
      END IF;
      SELECT * INTO r FROM zorvanta.value_key(p_data, pos, p_used + octet_length(key), p_depth + 1) x;
      key := key || r.key;
      pos := r.next;
    END LOOP;
    key := key || '\x00'::bytea;
  ELSIF tag = 9 THEN
    -- Entries in the order of their names' bytes.
    SELECT x.p_at, x.value INTO pos, n FROM zorvanta.read_varint(p_data, pos) x;
    IF n < 0 OR n > size - pos THEN PERFORM zorvanta.malformed('a count runs past the end'); END IF;
    FOR k IN 1..n LOOP
      SELECT x.p_at, x.value INTO pos, v FROM zorvanta.read_length(p_data, pos) x;
      names := names || substring(p_data FROM pos + 1 FOR v::integer);
      pos := pos + v::integer;
      starts := starts || pos;
      pos := zorvanta.value_end(p_data, pos, p_depth + 1);
    END LOOP;
    next := pos;
    key := '\x80';
    FOR e IN SELECT x.name, x.start FROM unnest(names, starts) AS x(name, start) ORDER BY x.name LOOP
      IF p_used + octet_length(key) >= 256 THEN RETURN; END IF;
      key := key || '\x01'::bytea || zorvanta.terminated(e.name);
      key := key || (zorvanta.value_key(p_data, e.start, p_used + octet_length(key), p_depth + 1)).key;
    END LOOP;
    key := key || '\x00'::bytea;
    RETURN;
  ELSIF tag = 10 THEN
    key := '\x90';
  ELSE
    PERFORM zorvanta.malformed('unknown tag');
  END IF;
  next := pos;
END $$;

DROP FUNCTION IF EXISTS zorvanta.document_fields(bytea);
-- Every top-level field of a document: its name, where its value lies and its index key.
-- The bytes are taken out of their stored (compressed) form once, not at every byte read.
CREATE OR REPLACE FUNCTION zorvanta.document_fields(p_stored bytea)
RETURNS TABLE(field text, value_start integer, value_end integer, key bytea) LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  p_data bytea := p_stored || ''::bytea;
  pos integer;
  n bigint;
  len bigint;
  r record;
BEGIN
  SELECT x.p_at, x.value INTO pos, n FROM zorvanta.read_varint(p_data, 0) x;
  IF n < 0 OR n > octet_length(p_data) - pos THEN PERFORM zorvanta.malformed('a count runs past the end'); END IF;
  FOR k IN 1..n LOOP
    SELECT x.p_at, x.value INTO pos, len FROM zorvanta.read_length(p_data, pos) x;
    field := convert_from(substring(p_data FROM pos + 1 FOR len::integer), 'UTF8');
    pos := pos + len::integer;
    SELECT * INTO r FROM zorvanta.value_key(p_data, pos, 0, 1) x;
    value_start := pos;
    value_end := r.next;
    key := substring(r.key FROM 1 FOR 256);
    pos := r.next;
    RETURN NEXT;
  END LOOP;
  IF pos <> octet_length(p_data) THEN PERFORM zorvanta.malformed('bytes after the last field'); END IF;
END $$;

-- Writes one document (p_data NULL: deletes it) and its index rows, field names and keys
-- in two arrays of one length. The keys must be the document's own (the server reads the
-- document and refuses any other), so that every query and sum follows the documents. Its
-- version is stamped by commit_documents, the only way to it: it runs with its caller's
-- rights, which for the programs' role are none on the tables, so that no write goes around
-- a commit's locks, number and log.
CREATE OR REPLACE FUNCTION zorvanta.write_document(p_collection text, p_id text, p_data bytea, p_fields text[], p_keys bytea[])
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY INVOKER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
  player boolean;
  fields text[];
  keys bytea[];
  sent_fields text[];
  sent_keys bytea[];
  role_key bytea;
BEGIN
  PERFORM zorvanta.check_path(p_collection, p_id);
  IF p_data IS NOT NULL THEN
    SELECT coalesce(array_agg(f.field ORDER BY f.field, f.key), '{}'), coalesce(array_agg(f.key ORDER BY f.field, f.key), '{}')
      INTO fields, keys FROM zorvanta.document_fields(p_data) f;
    IF cardinality(fields) <> (SELECT count(DISTINCT x) FROM unnest(fields) AS x) THEN
      PERFORM zorvanta.malformed('a field twice');
    END IF;
    SELECT coalesce(array_agg(x.f ORDER BY x.f, x.k), '{}'), coalesce(array_agg(x.k ORDER BY x.f, x.k), '{}')
      INTO sent_fields, sent_keys FROM unnest(p_fields, p_keys) AS x(f, k);
    IF fields IS DISTINCT FROM sent_fields OR keys IS DISTINCT FROM sent_keys THEN
      RAISE EXCEPTION 'The index keys sent with %/% are not the document''s own', p_collection, p_id USING ERRCODE = '42501';
    END IF;
  END IF;
  IF NOT zorvanta.is_owner() THEN
    u := zorvanta.bound_uid();
    player := NOT zorvanta.admin_account(u);
    -- A player's game record must carry the player's own uid after the write too.
    IF player AND p_collection IN ('active_games', 'open_rounds') AND p_data IS NOT NULL
       AND keys[array_position(fields, 'userId')] IS DISTINCT FROM zorvanta.text_key(u) THEN
      RAISE EXCEPTION 'A game record must carry the player''s own userId' USING ERRCODE = '42501';
    END IF;
    -- A player's role is the administrators' to change: a new record is a "user", and a
    -- player's own write keeps the role as it is stored.
    IF player AND p_collection = 'users' AND p_data IS NOT NULL THEN
      role_key := keys[array_position(fields, 'userRole')];
      IF EXISTS (SELECT 1 FROM zorvanta.documents d WHERE d.collection = 'users' AND d.id = p_id) THEN
        IF role_key IS DISTINCT FROM (SELECT f.key FROM zorvanta.field_index f WHERE f.collection = 'users' AND f.id = p_id AND f.field = 'userRole')
           AND NOT (role_key = zorvanta.text_key('user') AND NOT EXISTS (
                      SELECT 1 FROM zorvanta.field_index f WHERE f.collection = 'users' AND f.id = p_id AND f.field = 'userRole')) THEN
          RAISE EXCEPTION 'A player''s userRole is changed by an administrator only' USING ERRCODE = '42501';
        END IF;
      ELSIF role_key IS DISTINCT FROM zorvanta.text_key('user') THEN
        RAISE EXCEPTION 'A new player record has the userRole "user"' USING ERRCODE = '42501';
      END IF;
    END IF;
  END IF;
  DELETE FROM zorvanta.field_index f WHERE f.collection = p_collection AND f.id = p_id;
  IF p_data IS NULL THEN
    DELETE FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id;
    RETURN;
  END IF;
  INSERT INTO zorvanta.field_index(collection, field, key, id)
    SELECT p_collection, x.f, x.k, p_id FROM unnest(fields, keys) AS x(f, k) ON CONFLICT DO NOTHING;
  INSERT INTO zorvanta.documents(collection, id, data, version) VALUES (p_collection, p_id, p_data, 0)
    ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, version = excluded.version;
END $$;

-- ---- commits ----

-- The key of the store's lock on a name (a document's path, an address): hashed with the
-- store's secret, which only the owner role reads (a function of the caller's rights).
CREATE OR REPLACE FUNCTION zorvanta.lock_key(p_name text) RETURNS bigint LANGUAGE sql STABLE SECURITY INVOKER
SET search_path = zorvanta, pg_temp AS $$
  SELECT hashtextextended(p_name, (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'lock_salt'))
$$;

-- A commit holds the lock (kNumbering, its transaction id) from just before it takes its
-- number until it has landed: a reader that finds a number missing from the log can tell
-- a commit still on its way from a number that will never be used.
CREATE OR REPLACE FUNCTION zorvanta.xid_key(p_xid xid8) RETURNS integer LANGUAGE sql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
  SELECT ((p_xid::text::bigint % 4294967296) - 2147483648)::integer
$$;

-- The last number handed out (a commit with it may not have landed yet).
CREATE OR REPLACE FUNCTION zorvanta.numbers_handed_out() RETURNS bigint LANGUAGE sql VOLATILE SECURITY INVOKER
SET search_path = zorvanta, pg_temp AS $$
  SELECT CASE WHEN s.is_called THEN s.last_value ELSE s.last_value - 1 END FROM zorvanta.commit_numbers s
$$;

-- Waits (briefly) until every commit that had taken its number when this was called has
-- landed. False when one did not within the wait.
CREATE OR REPLACE FUNCTION zorvanta.numbering_settled() RETURNS boolean LANGUAGE plpgsql VOLATILE SECURITY INVOKER
SET search_path = zorvanta, pg_temp SET lock_timeout = '200ms' AS $$
DECLARE
  k integer;
BEGIN
  FOR k IN SELECT zorvanta.xid_key(x) FROM pg_snapshot_xip(pg_current_snapshot()) AS x LOOP
    IF NOT pg_try_advisory_lock_shared(23107, k) THEN
      BEGIN
        PERFORM pg_advisory_lock_shared(23107, k);
      EXCEPTION WHEN lock_not_available THEN
        RETURN false;
      END;
    END IF;
    PERFORM pg_advisory_unlock_shared(23107, k);
  END LOOP;
  RETURN true;
END $$;

-- The highest number up to which every commit after p_after has landed, given that v was
-- handed out: v when no number in between is missing from the log, or when the missing
-- ones belong to no commit on its way (a commit cut off after taking its number, or
-- numbers the server skipped in a crash); else just below the first missing one.
CREATE OR REPLACE FUNCTION zorvanta.settled_through(p_after bigint, p_v bigint) RETURNS bigint LANGUAGE plpgsql VOLATILE SECURITY INVOKER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF (SELECT count(DISTINCT c.seq) FROM zorvanta.changes c WHERE c.seq > p_after AND c.seq <= p_v) = p_v - p_after
     OR zorvanta.numbering_settled() THEN
    RETURN p_v;
  END IF;
  RETURN coalesce((SELECT min(g) - 1 FROM generate_series(p_after + 1, p_v) AS g
                   WHERE NOT EXISTS (SELECT 1 FROM zorvanta.changes c WHERE c.seq = g)), p_v);
END $$;

-- A whole commit in one call: the documents' locks (in one order, with a bounded wait),
-- the check of every version read, the writes (write_document, with its checks), then
-- the commit's number, the documents' versions, the log and the notice. Commits of
-- different documents share no lock. A caller that keeps its transaction open after the
-- call keeps the locks of documents it may write (its own), and others wait for those at
-- most lock_timeout, then fail as a conflict (and try again).
--   p_read_*: the documents read and the versions they were read at (0: absent);
--   p_collections/p_ids: the documents written; p_data: each one's new stored form (NULL:
--   deleted); p_bases: the version it was made from (-1: any); p_counts: how many of
--   p_fields/p_keys (the index rows) are each document's, in order.
-- A document whose version is no longer its base comes back (seq NULL, with what is stored
-- now, nothing written): the program makes it again from that. A changed read fails with
-- 40001, a lock not had within the wait with 55P03.
CREATE OR REPLACE FUNCTION zorvanta.commit_documents(p_read_collections text[], p_read_ids text[], p_read_versions bigint[],
                                                     p_collections text[], p_ids text[], p_bases bigint[], p_data bytea[],
                                                     p_counts bigint[], p_fields text[], p_keys bytea[])
RETURNS TABLE(seq bigint, stale_collection text, stale_id text, stale_data bytea, stale_version bigint)
LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET jit = off SET lock_timeout = '2s' AS $$
DECLARE
  writes integer := coalesce(cardinality(p_ids), 0);
  reads integer := coalesce(cardinality(p_read_ids), 0);
  v_seq bigint;
  r record;
  i integer;
  at integer := 1;
  n integer;
BEGIN
  IF NOT zorvanta.is_owner() THEN PERFORM zorvanta.require_signed_in(); END IF;
  IF coalesce(cardinality(p_read_collections), 0) <> reads OR coalesce(cardinality(p_read_versions), 0) <> reads
     OR coalesce(cardinality(p_collections), 0) <> writes OR coalesce(cardinality(p_bases), 0) <> writes
     OR coalesce(cardinality(p_data), 0) <> writes OR coalesce(cardinality(p_counts), 0) <> writes
     OR coalesce(cardinality(p_fields), 0) <> coalesce(cardinality(p_keys), 0)
     OR (SELECT coalesce(sum(x), 0) FROM unnest(p_counts) AS x) <> coalesce(cardinality(p_fields), 0) THEN
    RAISE EXCEPTION 'The parts of a commit do not match' USING ERRCODE = '22023';
  END IF;
  -- The commit lands without waiting for its WAL flush (the program sends a durable
  -- statement after it, which waits for both): neither its documents' locks nor the lock
  -- PostgreSQL takes for a NOTIFY at commit are held through a flush.
  PERFORM set_config('synchronous_commit', 'off', true);
  PERFORM count(pg_advisory_xact_lock(l.h)) FROM (
    SELECT DISTINCT zorvanta.lock_key(p.c || '/' || p.i) AS h
    FROM (SELECT * FROM unnest(p_read_collections, p_read_ids) UNION ALL SELECT * FROM unnest(p_collections, p_ids)) AS p(c, i)
    ORDER BY 1) AS l;
  FOR i IN 1 .. reads LOOP
    PERFORM zorvanta.check_read_document(p_read_collections[i], p_read_ids[i]);
    IF coalesce((SELECT d.version FROM zorvanta.documents d WHERE d.collection = p_read_collections[i] AND d.id = p_read_ids[i]), 0)
       <> p_read_versions[i] THEN
      RAISE EXCEPTION 'The document %/% changed after it was read', p_read_collections[i], p_read_ids[i] USING ERRCODE = '40001';
    END IF;
  END LOOP;
  FOR r IN SELECT w.c, w.i, d.data, coalesce(d.version, 0) AS version
           FROM unnest(p_collections, p_ids, p_bases) AS w(c, i, b)
           LEFT JOIN zorvanta.documents d ON d.collection = w.c AND d.id = w.i
           WHERE w.b >= 0 AND coalesce(d.version, 0) <> w.b LOOP
    PERFORM zorvanta.check_read_document(r.c, r.i);
    PERFORM zorvanta.check_path(r.c, r.i);
    seq := NULL;
    stale_collection := r.c;
    stale_id := r.i;
    stale_data := r.data;
    stale_version := r.version;
    RETURN NEXT;
  END LOOP;
  IF FOUND THEN RETURN; END IF;
  FOR i IN 1 .. writes LOOP
    n := p_counts[i];
    PERFORM zorvanta.write_document(p_collections[i], p_ids[i], p_data[i], p_fields[at:at + n - 1], p_keys[at:at + n - 1]);
    at := at + n;
  END LOOP;
  IF writes = 0 THEN
    RETURN QUERY SELECT zorvanta.numbers_handed_out(), NULL::text, NULL::text, NULL::bytea, NULL::bigint;
    RETURN;
  END IF;
  PERFORM pg_advisory_xact_lock(23107, zorvanta.xid_key(pg_current_xact_id()));
  v_seq := nextval('zorvanta.commit_numbers');
  UPDATE zorvanta.documents t SET version = v_seq FROM unnest(p_collections, p_ids) AS w(c, i) WHERE t.collection = w.c AND t.id = w.i;
  INSERT INTO zorvanta.changes(seq, collection, id) SELECT v_seq, w.c, w.i FROM unnest(p_collections, p_ids) AS w(c, i);
  PERFORM pg_notify('zorvanta_changes', v_seq::text);
  IF v_seq % 1024 = 0 AND v_seq > 20000 THEN
    DELETE FROM zorvanta.changes c WHERE c.seq <= v_seq - 20000;
    UPDATE zorvanta.meta m SET value = greatest(m.value, v_seq - 20000) WHERE m.key = 'pruned_through';
  END IF;
  RETURN QUERY SELECT v_seq, NULL::text, NULL::text, NULL::bytea, NULL::bigint;
END $$;

-- The change log. The first row holds the newest number up to which every commit has
-- landed and the oldest the log has dropped: every program may follow those. Then the paths
-- written after p_after, in commit order, for a signed-in account only: a player learns of
-- the changes to what a player reads whole (their own record and the game records). When
-- nothing is new, that first row is all it costs: a look at the sequence.
CREATE OR REPLACE FUNCTION zorvanta.changes_after(p_after bigint)
RETURNS TABLE(latest bigint, pruned_through bigint, collection text, id text) LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET jit = off AS $$
DECLARE
  v bigint := zorvanta.numbers_handed_out();
  pruned bigint;
  u text;
  everything boolean;
BEGIN
  IF v <= p_after THEN
    RETURN QUERY SELECT v, 0::bigint, NULL::text, NULL::text;
    RETURN;
  END IF;
  pruned := (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'pruned_through');
  IF p_after >= pruned THEN v := zorvanta.settled_through(p_after, v); END IF;
  RETURN QUERY SELECT v, pruned, NULL::text, NULL::text;
  everything := zorvanta.is_owner();
  IF NOT everything THEN
    u := zorvanta.bound_uid();
    IF u IS NULL THEN RETURN; END IF;
    everything := zorvanta.admin_account(u);
  END IF;
  IF p_after >= pruned THEN
    RETURN QUERY SELECT v, pruned, c.collection::text, c.id::text FROM zorvanta.changes c
      WHERE c.seq > p_after AND c.seq <= v
        AND (everything OR c.collection IN ('active_games', 'game_history') OR (c.collection = 'users' AND c.id = u))
      ORDER BY c.seq;
  END IF;
END $$;

-- The newest number up to which every commit has landed.
CREATE OR REPLACE FUNCTION zorvanta.latest_change() RETURNS bigint LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET jit = off AS $$
DECLARE
  v bigint := zorvanta.numbers_handed_out();
BEGIN
  IF zorvanta.numbering_settled() THEN RETURN v; END IF;
  RETURN zorvanta.settled_through(greatest(v - 20000, (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'pruned_through')), v);
END $$;

CREATE OR REPLACE FUNCTION zorvanta.schema_version() RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT value FROM zorvanta.meta WHERE key = 'schema_version'
$$;

-- ---- accounts ----

-- Password hashes are argon2id strings made by the program ("$argon2id$v=19$m=..,t=..,p=..$SALT$HASH").
-- The server keeps the settings and the salt and, in place of HASH, "sha256:" and the hex
-- SHA-256 of HASH: HASH itself is the proof a program sends at sign-in, so the stored form
-- is not enough to sign in with. (Hashes stored before kept HASH itself; they still sign
-- in and are turned into the kept form then.)
CREATE OR REPLACE FUNCTION zorvanta.password_verifier(p_hash text) RETURNS text LANGUAGE plpgsql IMMUTABLE
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  last text := substring(p_hash FROM '[^$]*$');
BEGIN
  IF p_hash !~ '^\$argon2id\$v=[0-9]+\$m=[0-9]+,t=[0-9]+,p=[0-9]+\$[A-Za-z0-9+/]+\$(sha256:[0-9a-f]{64}|[A-Za-z0-9+/]+)$' THEN
    RAISE EXCEPTION 'Not an argon2id password hash' USING ERRCODE = '22023';
  END IF;
  IF last LIKE 'sha256:%' THEN RETURN p_hash; END IF;
  RETURN left(p_hash, length(p_hash) - length(last)) || 'sha256:' || zorvanta.token_hash(last);
END $$;

-- A new account, kept under its address's key as the server makes it (a program sends the
-- key it made and is refused if it differs; the owner role may also give the older key of
-- accounts kept by earlier versions). One account per address, however spelt.
CREATE OR REPLACE FUNCTION zorvanta.create_account(p_uid text, p_email text, p_key text, p_hash text, p_at bigint)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  k text := zorvanta.address_key(p_email);
BEGIN
  IF p_uid IS NULL OR p_uid !~ '^[A-Za-z0-9]{28}$' THEN
    RAISE EXCEPTION 'An account''s uid is 28 letters and digits' USING ERRCODE = '22023';
  END IF;
  IF p_email IS NULL OR zorvanta.trimmed_address(p_email) !~ '^[^[:space:]@]+@[^[:space:]@]+\.[^[:space:]@]+$'
     OR length(zorvanta.trimmed_address(p_email)) > 254 THEN
    RAISE EXCEPTION 'The email address is badly formatted' USING ERRCODE = '22023';
  END IF;
  IF p_key IS DISTINCT FROM k AND NOT (zorvanta.is_owner() AND p_key = zorvanta.older_address_key(p_email)) THEN
    RAISE EXCEPTION 'The key "%" is not the address''s own', p_key USING ERRCODE = '42501';
  END IF;
  IF NOT zorvanta.is_owner() AND EXISTS (SELECT 1 FROM zorvanta.field_index f WHERE f.collection = 'admin' AND f.field = 'email'
                                         AND zorvanta.address_key(zorvanta.key_text(f.key)) = k) THEN
    RAISE EXCEPTION 'An administrator''s account is made with the maintenance console' USING ERRCODE = '42501';
  END IF;
  -- Registrations and sign-ins of one address take turns.
  PERFORM pg_advisory_xact_lock(1, hashtext(k));
  IF (zorvanta.account_for(p_email)).uid IS NOT NULL THEN
    RAISE EXCEPTION 'An account with this e-mail address exists already' USING ERRCODE = '23505';
  END IF;
  -- A record left without an account is nobody's to take over.
  IF NOT zorvanta.is_owner() AND EXISTS (SELECT 1 FROM zorvanta.documents d WHERE d.collection = 'users' AND d.id = p_uid) THEN
    RAISE EXCEPTION 'The record users/% belongs to another account', p_uid USING ERRCODE = '42501';
  END IF;
  INSERT INTO zorvanta.accounts(uid, email, email_key, password_hash, created_at)
    VALUES (p_uid, zorvanta.trimmed_address(p_email), p_key, zorvanta.password_verifier(p_hash), p_at);
  -- Guesses at an address nobody had do not count against its new account.
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.email_key = k;
END $$;

-- Accounts by address key or by uid: the owner role's, and a signed-in account's own.
-- Only the owner role sees the stored password hash.
CREATE OR REPLACE FUNCTION zorvanta.visible_accounts(p_key text, p_uid text)
RETURNS TABLE(uid text, email text, email_key text, password_hash text, created_at bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  owner boolean := zorvanta.is_owner();
  u text;
BEGIN
  IF NOT owner THEN u := zorvanta.require_signed_in(); END IF;
  RETURN QUERY SELECT a.uid::text, a.email, a.email_key::text, CASE WHEN owner THEN a.password_hash ELSE '' END, a.created_at
    FROM zorvanta.accounts a WHERE (a.email_key = p_key OR a.uid = p_uid) AND (owner OR a.uid = u);
END $$;

CREATE OR REPLACE FUNCTION zorvanta.account_by_key(p_key text)
RETURNS TABLE(uid text, email text, email_key text, password_hash text, created_at bigint) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT * FROM zorvanta.visible_accounts(p_key, NULL)
$$;

CREATE OR REPLACE FUNCTION zorvanta.account_by_uid(p_uid text)
RETURNS TABLE(uid text, email text, email_key text, password_hash text, created_at bigint) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT * FROM zorvanta.visible_accounts(NULL, p_uid)
$$;

-- The settings and salt of the password hash of the account the address signs in to, for the
-- program to compute its proof (NULL when there is none).
DROP FUNCTION IF EXISTS zorvanta.password_settings(text, text);
CREATE OR REPLACE FUNCTION zorvanta.password_settings(p_email text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT substring(a.password_hash FROM '^(.*)\$[^$]*$') FROM zorvanta.account_for(p_email) a WHERE a.uid IS NOT NULL
$$;

-- A sign-in as one step: the attempt is counted first, against the address's key, which
-- every spelling of the address and the account it signs in to share (attempts on one
-- address take turns, from any program); the proof is compared, a success clears the count
-- and, with a token, starts a session and binds this connection to it. The outcome is "ok",
-- "too-many-requests", "user-not-found" or "wrong-password"; the count stays recorded for
-- the refusals. Programs get the fixed limit (5 failures in 15 minutes); the owner role may
-- pass its own. The server's clock alone counts.
DROP FUNCTION IF EXISTS zorvanta.sign_in(text, text, text, text, bigint, bigint);
CREATE OR REPLACE FUNCTION zorvanta.sign_in(p_email text, p_proof text, p_token text, p_window_micros bigint, p_limit bigint)
RETURNS TABLE(outcome text, account_uid text, account_email text) LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET lock_timeout = '2s' AS $$
DECLARE
  now_micros bigint := (extract(epoch FROM clock_timestamp()) * 1000000)::bigint;
  k text := zorvanta.address_key(p_email);
  a zorvanta.accounts;
  stored_last text;
  proof_ok boolean;
BEGIN
  IF NOT zorvanta.is_owner() THEN
    p_window_micros := 15 * 60 * 1000000::bigint;
    p_limit := 5;
  END IF;
  PERFORM pg_advisory_xact_lock(zorvanta.lock_key('sign-in/' || k));
  IF (SELECT count(*) FROM zorvanta.failed_sign_ins f WHERE f.email_key = k AND f.at >= now_micros - p_window_micros) >= p_limit THEN
    RETURN QUERY SELECT 'too-many-requests'::text, NULL::text, NULL::text;
    RETURN;
  END IF;
  INSERT INTO zorvanta.failed_sign_ins(email_key, at) VALUES (k, now_micros);
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.at < now_micros - 86400 * 1000000::bigint;
  a := zorvanta.account_for(p_email);
  IF a.uid IS NULL THEN
    RETURN QUERY SELECT 'user-not-found'::text, NULL::text, NULL::text;
    RETURN;
  END IF;
  stored_last := substring(a.password_hash FROM '[^$]*$');
  IF stored_last LIKE 'sha256:%' THEN
    proof_ok := p_proof IS NOT NULL AND stored_last = 'sha256:' || zorvanta.token_hash(p_proof);
  ELSE
    proof_ok := p_proof IS NOT NULL AND stored_last = p_proof;
    IF proof_ok THEN
      UPDATE zorvanta.accounts x SET password_hash = zorvanta.password_verifier(a.password_hash) WHERE x.uid = a.uid;
    END IF;
  END IF;
  IF NOT proof_ok THEN
    RETURN QUERY SELECT 'wrong-password'::text, NULL::text, NULL::text;
    RETURN;
  END IF;
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.email_key = k;
  IF p_token IS NOT NULL THEN
    INSERT INTO zorvanta.sessions(token_hash, uid, created_at) VALUES (zorvanta.token_hash(p_token), a.uid, now_micros);
    PERFORM zorvanta.bind_session(p_token);
  END IF;
  RETURN QUERY SELECT 'ok'::text, a.uid::text, a.email;
END $$;

-- The bound account itself (or the owner role) may delete it; its sessions go with it.
CREATE OR REPLACE FUNCTION zorvanta.delete_account(p_uid text) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.is_owner() AND zorvanta.bound_uid() IS DISTINCT FROM p_uid THEN
    RAISE EXCEPTION 'Only the signed-in account may delete itself' USING ERRCODE = '42501';
  END IF;
  DELETE FROM zorvanta.accounts a WHERE a.uid = p_uid;
END $$;

-- Whoever holds the token may end its session; this connection is unbound.
CREATE OR REPLACE FUNCTION zorvanta.end_session(p_token text) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  DELETE FROM zorvanta.sessions s WHERE s.token_hash = zorvanta.token_hash(p_token);
  PERFORM zorvanta.bind_session(NULL);
END $$;

-- Sessions and failure counts kept by hand: the owner role only (programs sign in through sign_in).
CREATE OR REPLACE FUNCTION zorvanta.insert_session(p_token text, p_uid text, p_at bigint) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.require_owner();
  INSERT INTO zorvanta.sessions(token_hash, uid, created_at) VALUES (zorvanta.token_hash(p_token), p_uid, p_at);
END $$;

CREATE OR REPLACE FUNCTION zorvanta.record_failed_sign_in(p_key text, p_at bigint) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.require_owner();
  INSERT INTO zorvanta.failed_sign_ins(email_key, at) VALUES (p_key, p_at);
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.at < p_at - 86400 * 1000000::bigint;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.count_failed_sign_ins(p_key text, p_since bigint) RETURNS bigint LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.require_owner();
  RETURN (SELECT count(*) FROM zorvanta.failed_sign_ins f WHERE f.email_key = p_key AND f.at >= p_since);
END $$;

CREATE OR REPLACE FUNCTION zorvanta.clear_failed_sign_ins(p_key text) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.require_owner();
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.email_key = p_key;
END $$;

-- What earlier versions called: a lock any caller could hold, and the numbering row.
DROP FUNCTION IF EXISTS zorvanta.lock_documents(text);
DROP FUNCTION IF EXISTS zorvanta.finish_commit(text);
DROP FUNCTION IF EXISTS zorvanta.change_bounds();
DROP FUNCTION IF EXISTS zorvanta.changed_paths(bigint, bigint);

-- ---- who may call ----

-- Every role that may use the schema (other than the owner's) gets EXECUTE on the
-- functions and nothing on the tables, also after an upgrade; PUBLIC gets nothing.
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA zorvanta FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA zorvanta FROM PUBLIC;
DO $$
DECLARE
  r record;
BEGIN
  FOR r IN SELECT g.rolname FROM pg_roles g
           WHERE NOT g.rolsuper AND g.rolname !~ '^pg_' AND has_schema_privilege(g.oid, 'zorvanta', 'USAGE')
             AND NOT pg_has_role(g.oid, (SELECT n.nspowner FROM pg_namespace n WHERE n.nspname = 'zorvanta'), 'MEMBER') LOOP
    EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA zorvanta FROM %I', r.rolname);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA zorvanta TO %I', r.rolname);
  END LOOP;
END $$;
-- The first version's sessions are kept under the program's own hash of the token, which
-- nothing looks up any more: their players sign in again.
DELETE FROM zorvanta.sessions WHERE (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'schema_version') < 2;
-- Index rows written before the server read the documents itself are made again from the
-- documents (a damaged document keeps the rows it had).
DO $$
DECLARE
  d record;
BEGIN
  IF (SELECT m.value FROM zorvanta.meta m WHERE m.key = 'schema_version') >= 4 THEN RETURN; END IF;
  FOR d IN SELECT x.collection, x.id, x.data FROM zorvanta.documents x LOOP
    BEGIN
      DELETE FROM zorvanta.field_index f WHERE f.collection = d.collection AND f.id = d.id;
      INSERT INTO zorvanta.field_index(collection, field, key, id)
        SELECT d.collection, k.field, k.key, d.id FROM zorvanta.document_fields(d.data) k ON CONFLICT DO NOTHING;
    EXCEPTION WHEN OTHERS THEN
      NULL;
    END;
  END LOOP;
END $$;
UPDATE zorvanta.meta SET value = 4 WHERE key = 'schema_version';
)sql";

// $1 and $2 are parallel text arrays, each character with its full folding, and unnest pairs them
// by position: {'A','ß'} with {'a','ss'} gives the rows ('A','a') and ('ß','ss'). ON CONFLICT
// replaces the folding of a character already stored, so running the statement again leaves the
// table matching the latest arrays sent. Characters missing from the new arrays keep their old
// rows. When the arrays differ in length, unnest pads the shorter one with NULL. The NOT NULL on
// folded and the primary key on ch then make the whole statement fail.
const char* const kFillCaseFolds =
    "INSERT INTO zorvanta.case_folds(ch, folded) SELECT * FROM unnest($1::text[], $2::text[]) "
    "ON CONFLICT (ch) DO UPDATE SET folded = excluded.folded";

}  // namespace cloud::pg
