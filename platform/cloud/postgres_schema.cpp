#include "postgres_schema.h"

namespace cloud::pg {

// Text columns compare byte by byte ("C"), as document ids do in the embedded store.
const char* const kStoreTables = R"sql(
CREATE SCHEMA IF NOT EXISTS zorvanta;
REVOKE ALL ON SCHEMA zorvanta FROM PUBLIC;
CREATE TABLE IF NOT EXISTS zorvanta.meta(key text COLLATE "C" PRIMARY KEY, value bigint NOT NULL);
INSERT INTO zorvanta.meta(key, value) VALUES ('sequence', 0), ('pruned_through', 0), ('schema_version', 1)
  ON CONFLICT DO NOTHING;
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

-- An administrator: an account whose address is listed (as "email") in "admin".
CREATE OR REPLACE FUNCTION zorvanta.is_admin(p_uid text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM zorvanta.accounts a JOIN zorvanta.field_index f
                   ON f.collection = 'admin' AND f.field = 'email' AND f.key = zorvanta.text_key(a.email)
                 WHERE a.uid = p_uid)
$$;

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

-- Players read what the pages read; administrators and the owner read everything.
CREATE OR REPLACE FUNCTION zorvanta.check_read(p_collection text) RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
BEGIN
  IF zorvanta.is_owner() THEN RETURN; END IF;
  u := zorvanta.require_signed_in();
  IF p_collection IN ('users', 'admin', 'active_games', 'game_history', 'open_rounds') OR zorvanta.is_admin(u) THEN RETURN; END IF;
  RAISE EXCEPTION 'A player does not read the collection "%"', p_collection USING ERRCODE = '42501';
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
  IF zorvanta.is_admin(u) THEN RETURN; END IF;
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
  PERFORM zorvanta.check_read(p_collection);
  RETURN QUERY SELECT d.data, d.version FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.collection_documents(p_collection text)
RETURNS TABLE(id text, data bytea, version bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.check_read(p_collection);
  RETURN QUERY SELECT d.id::text, d.data, d.version FROM zorvanta.documents d WHERE d.collection = p_collection ORDER BY d.id;
END $$;

-- One page of an index range with the documents: rows after (p_after_key, p_after_id)
-- unless p_first, at most p_page of them (all when p_page < 0). Each index row fetches
-- its document by key (the OFFSET 0 keeps the planner from turning that into a scan of
-- the whole collection when its statistics are not there yet).
CREATE OR REPLACE FUNCTION zorvanta.scan_index(p_collection text, p_field text, p_lower bytea, p_upper bytea, p_page bigint,
                                               p_after_key bytea, p_after_id text, p_first boolean, p_descending boolean)
RETURNS TABLE(id text, data bytea, version bigint, key bytea) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.check_read(p_collection);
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
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.check_read(p_collection);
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

-- A count and sums over a query's documents, from the index alone: no document leaves
-- the server. A document counts when, for every i, its field p_fields[i] holds a key in
-- [p_lowers[i], p_uppers[i]) (the query's filters, and its orderings over every key).
-- Row 0 holds the count (in numbers); row i the sum over p_sums[i]: its numbers (decoded
-- from their keys), how many held a number and how many something else but null. The
-- numbers are added in the order in which the embedded store's scan meets them (the key
-- of p_scan_field, descending when p_scan_descending, then the id; by id without a scan
-- field), so that sums of fractions come out the same to the last bit. A sum that goes
-- past the largest double (where C++ gives infinity and the server an error) answers a
-- single row -1: the program then adds up itself. The ordered sums sort in memory
-- (work_mem) up to about a million documents.
CREATE OR REPLACE FUNCTION zorvanta.aggregate_index(p_collection text, p_fields text[], p_lowers bytea[], p_uppers bytea[],
                                                    p_scan_field text, p_scan_descending boolean, p_sums text[])
RETURNS TABLE(sum_no bigint, total double precision, numbers bigint, others bigint) LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp SET work_mem = '64MB' AS $$
BEGIN
  PERFORM zorvanta.check_read(p_collection);
  BEGIN
    RETURN QUERY
    WITH matched AS (
      SELECT x.id FROM unnest(p_fields, p_lowers, p_uppers) AS q(field, lower, upper)
        JOIN zorvanta.field_index x ON x.collection = p_collection AND x.field = q.field AND x.key >= q.lower AND x.key < q.upper
      GROUP BY x.id HAVING count(*) = cardinality(p_fields)
      UNION ALL
      SELECT d.id FROM zorvanta.documents d WHERE cardinality(p_fields) = 0 AND d.collection = p_collection
    ), placed AS (
      SELECT m.id, s.key AS scan_key FROM matched m
        LEFT JOIN zorvanta.field_index s ON s.collection = p_collection AND s.field = p_scan_field AND s.id = m.id
    )
    SELECT 0::bigint, NULL::double precision, count(*), 0::bigint FROM matched
    UNION ALL
    SELECT w.ord, a.* FROM unnest(p_sums) WITH ORDINALITY AS w(field, ord) CROSS JOIN LATERAL (
      SELECT 0.0::double precision + coalesce(sum(zorvanta.key_number(v.key) ORDER BY
               CASE WHEN p_scan_descending THEN NULL ELSE p.scan_key END, CASE WHEN p_scan_descending THEN p.scan_key END DESC,
               CASE WHEN p_scan_descending THEN NULL ELSE p.id END, CASE WHEN p_scan_descending THEN p.id END DESC)
             FILTER (WHERE get_byte(v.key, 0) = 48), 0.0),
           count(*) FILTER (WHERE get_byte(v.key, 0) = 48), count(*) FILTER (WHERE get_byte(v.key, 0) NOT IN (16, 48))
      FROM zorvanta.field_index v JOIN placed p ON p.id = v.id WHERE v.collection = p_collection AND v.field = w.field) AS a;
  EXCEPTION WHEN numeric_value_out_of_range THEN
    RETURN QUERY SELECT -1::bigint, NULL::double precision, NULL::bigint, NULL::bigint;
  END;
END $$;

CREATE OR REPLACE FUNCTION zorvanta.document_version(p_collection text, p_id text) RETURNS bigint LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  PERFORM zorvanta.check_read(p_collection);
  RETURN COALESCE((SELECT d.version FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id), 0);
END $$;

-- The first step of a commit: its documents' locks, all in one order, so that commits on
-- one document queue while commits on others go on. Paths are "c/a//c/b" (segments never
-- hold '/' and are never empty).
CREATE OR REPLACE FUNCTION zorvanta.lock_documents(p_paths text) RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  IF NOT zorvanta.is_owner() THEN PERFORM zorvanta.require_signed_in(); END IF;
  PERFORM count(pg_advisory_xact_lock(h)) FROM (SELECT hashtextextended(p, 0) AS h
    FROM unnest(string_to_array(p_paths, '//')) AS p ORDER BY h) AS l;
END $$;

-- Writes one document (p_data NULL: deletes it) and its index rows, field names and keys
-- in two arrays of one length. Its version is stamped by finish_commit.
CREATE OR REPLACE FUNCTION zorvanta.write_document(p_collection text, p_id text, p_data bytea, p_fields text[], p_keys bytea[])
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  u text;
BEGIN
  PERFORM zorvanta.check_path(p_collection, p_id);
  -- A player's game record must carry the player's own uid after the write too.
  IF p_collection IN ('active_games', 'open_rounds') AND p_data IS NOT NULL AND NOT zorvanta.is_owner() THEN
    u := zorvanta.bound_uid();
    IF NOT zorvanta.is_admin(u)
       AND p_keys[array_position(p_fields, 'userId')] IS DISTINCT FROM zorvanta.text_key(u) THEN
      RAISE EXCEPTION 'A game record must carry the player''s own userId' USING ERRCODE = '42501';
    END IF;
  END IF;
  DELETE FROM zorvanta.field_index f WHERE f.collection = p_collection AND f.id = p_id;
  IF p_data IS NULL THEN
    DELETE FROM zorvanta.documents d WHERE d.collection = p_collection AND d.id = p_id;
    RETURN;
  END IF;
  INSERT INTO zorvanta.field_index(collection, field, key, id)
    SELECT p_collection, x.f, x.k, p_id FROM unnest(p_fields, p_keys) AS x(f, k) ON CONFLICT DO NOTHING;
  INSERT INTO zorvanta.documents(collection, id, data, version) VALUES (p_collection, p_id, p_data, 0)
    ON CONFLICT (collection, id) DO UPDATE SET data = excluded.data, version = excluded.version;
END $$;

-- The last step of a commit, for the paths it wrote: takes the sequence row (which holds
-- later commits back until this one has landed, so numbers become visible in order),
-- stamps the documents and the log with the commit's number and tells the listeners when
-- the commit lands. Keeps the last 20000 log entries.
CREATE OR REPLACE FUNCTION zorvanta.finish_commit(p_paths text) RETURNS bigint LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  v_seq bigint;
  p text;
BEGIN
  IF NOT zorvanta.is_owner() THEN
    FOREACH p IN ARRAY COALESCE(string_to_array(p_paths, '//'), '{}') LOOP
      PERFORM zorvanta.check_path(split_part(p, '/', 1), split_part(p, '/', 2));
    END LOOP;
    PERFORM zorvanta.require_signed_in();
  END IF;
  WITH s AS (UPDATE zorvanta.meta SET value = value + 1 WHERE key = 'sequence' RETURNING value),
       w AS (SELECT split_part(x, '/', 1) COLLATE "C" AS collection, split_part(x, '/', 2) COLLATE "C" AS id
             FROM unnest(string_to_array(p_paths, '//')) AS x),
       d AS (UPDATE zorvanta.documents t SET version = s.value FROM s, w WHERE t.collection = w.collection AND t.id = w.id),
       c AS (INSERT INTO zorvanta.changes(seq, collection, id) SELECT s.value, w.collection, w.id FROM s, w)
  SELECT s.value INTO v_seq FROM s;
  PERFORM pg_notify('zorvanta_changes', v_seq::text);
  IF v_seq % 1024 = 0 AND v_seq > 20000 THEN
    DELETE FROM zorvanta.changes c WHERE c.seq <= v_seq - 20000;
    UPDATE zorvanta.meta m SET value = v_seq - 20000 WHERE m.key = 'pruned_through';
  END IF;
  RETURN v_seq;
END $$;

-- The change log holds paths only: every program may follow it.
CREATE OR REPLACE FUNCTION zorvanta.change_bounds(OUT latest bigint, OUT pruned_through bigint) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT (SELECT value FROM zorvanta.meta WHERE key = 'sequence'), (SELECT value FROM zorvanta.meta WHERE key = 'pruned_through')
$$;

CREATE OR REPLACE FUNCTION zorvanta.changed_paths(p_after bigint, p_through bigint)
RETURNS TABLE(collection text, id text) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT c.collection, c.id FROM zorvanta.changes c WHERE c.seq > p_after AND c.seq <= p_through ORDER BY c.seq
$$;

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

CREATE OR REPLACE FUNCTION zorvanta.create_account(p_uid text, p_email text, p_key text, p_hash text, p_at bigint)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
BEGIN
  INSERT INTO zorvanta.accounts(uid, email, email_key, password_hash, created_at)
    VALUES (p_uid, p_email, p_key, zorvanta.password_verifier(p_hash), p_at);
  -- Guesses at an address nobody had do not count against its new account.
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.email_key = p_key;
END $$;

-- Accounts by address key or by uid. Only the owner role sees the stored password hash.
CREATE OR REPLACE FUNCTION zorvanta.account_by_key(p_key text)
RETURNS TABLE(uid text, email text, email_key text, password_hash text, created_at bigint) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT a.uid, a.email, a.email_key, CASE WHEN zorvanta.is_owner() THEN a.password_hash ELSE '' END, a.created_at
  FROM zorvanta.accounts a WHERE a.email_key = p_key
$$;

CREATE OR REPLACE FUNCTION zorvanta.account_by_uid(p_uid text)
RETURNS TABLE(uid text, email text, email_key text, password_hash text, created_at bigint) LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT a.uid, a.email, a.email_key, CASE WHEN zorvanta.is_owner() THEN a.password_hash ELSE '' END, a.created_at
  FROM zorvanta.accounts a WHERE a.uid = p_uid
$$;

-- The settings and salt of the account's password hash, for the program to compute its proof.
CREATE OR REPLACE FUNCTION zorvanta.password_settings(p_key text, p_older_key text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
  SELECT substring(a.password_hash FROM '^(.*)\$[^$]*$') FROM zorvanta.accounts a
  WHERE a.email_key = p_key OR a.email_key = p_older_key ORDER BY a.email_key = p_key DESC LIMIT 1
$$;

-- A sign-in as one step: the attempt is counted first (attempts on one address take
-- turns, from any program), the proof is compared, a success clears the count and, with
-- a token, starts a session and binds this connection to it. The outcome is "ok",
-- "too-many-requests", "user-not-found" or "wrong-password"; the count stays recorded
-- for the refusals. Programs get the fixed limit (5 failures in 15 minutes); the owner
-- role may pass its own.
CREATE OR REPLACE FUNCTION zorvanta.sign_in(p_key text, p_older_key text, p_proof text, p_token text,
                                            p_window_micros bigint, p_limit bigint)
RETURNS TABLE(outcome text, account_uid text, account_email text) LANGUAGE plpgsql VOLATILE SECURITY DEFINER
SET search_path = zorvanta, pg_temp AS $$
DECLARE
  now_micros bigint := (extract(epoch FROM clock_timestamp()) * 1000000)::bigint;
  a zorvanta.accounts;
  stored_last text;
  proof_ok boolean;
BEGIN
  IF NOT zorvanta.is_owner() THEN
    p_window_micros := 15 * 60 * 1000000::bigint;
    p_limit := 5;
  END IF;
  PERFORM pg_advisory_xact_lock(1, hashtext(p_key));
  IF (SELECT count(*) FROM zorvanta.failed_sign_ins f WHERE f.email_key = p_key AND f.at >= now_micros - p_window_micros) >= p_limit THEN
    RETURN QUERY SELECT 'too-many-requests'::text, NULL::text, NULL::text;
    RETURN;
  END IF;
  INSERT INTO zorvanta.failed_sign_ins(email_key, at) VALUES (p_key, now_micros);
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.at < now_micros - 86400 * 1000000::bigint;
  SELECT * INTO a FROM zorvanta.accounts x WHERE x.email_key = p_key;
  IF a.uid IS NULL AND p_older_key IS NOT NULL AND p_older_key <> p_key THEN
    SELECT * INTO a FROM zorvanta.accounts x WHERE x.email_key = p_older_key;
  END IF;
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
  DELETE FROM zorvanta.failed_sign_ins f WHERE f.email_key = p_key;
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
UPDATE zorvanta.meta SET value = 3 WHERE key = 'schema_version';
)sql";

}  // namespace cloud::pg
