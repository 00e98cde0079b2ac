#include "server/src/storage/schema.h"

namespace zubd {

namespace {

// Types are chosen to mean the same in SQLite and PostgreSQL: booleans are 0/1 integers,
// times are microseconds since the epoch, lists are JSON texts.
constexpr std::string_view kVersion1 = R"sql(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    email TEXT UNIQUE,
    password_hash TEXT,
    google_sub TEXT UNIQUE,
    onboarded_at BIGINT,
    hotkey TEXT NOT NULL DEFAULT '',
    created_at BIGINT NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL
);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE folders (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    extract_todos INTEGER NOT NULL DEFAULT 1,
    include_in_ask INTEGER NOT NULL DEFAULT 1,
    auto_link INTEGER NOT NULL DEFAULT 1,
    created_at BIGINT NOT NULL
);
CREATE INDEX folders_user ON folders(user_id, created_at);
CREATE TABLE notes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    folder_id TEXT REFERENCES folders(id) ON DELETE SET NULL,
    title TEXT NOT NULL DEFAULT '',
    raw TEXT NOT NULL DEFAULT '',
    clean TEXT NOT NULL DEFAULT '',
    mode_output TEXT,
    active_mode TEXT,
    duration_sec DOUBLE PRECISION NOT NULL DEFAULT 0,
    segments TEXT,
    related_ids TEXT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE INDEX notes_user_created ON notes(user_id, created_at DESC, id);
CREATE INDEX notes_folder ON notes(folder_id);
CREATE TABLE modes (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    prompt TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX modes_user ON modes(user_id, created_at);
CREATE TABLE todos (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    note_id TEXT REFERENCES notes(id) ON DELETE SET NULL,
    text TEXT NOT NULL,
    done INTEGER NOT NULL DEFAULT 0,
    created_at BIGINT NOT NULL,
    done_at BIGINT
);
CREATE INDEX todos_user ON todos(user_id, done, created_at);
CREATE INDEX todos_note ON todos(note_id);
CREATE TABLE dictionary (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    target TEXT NOT NULL,
    target_key TEXT NOT NULL,
    replacements TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    UNIQUE (user_id, target_key)
);
)sql";

// Sessions end after a time without use (older sessions start counting at their next use);
// a note has each todo once; an enrichment that found no text is owed to the note; Google
// sign-in flows and one-time codes live here so that every instance can finish them.
constexpr std::string_view kVersion2 = R"sql(
ALTER TABLE sessions ADD COLUMN last_used_at BIGINT;
DELETE FROM todos WHERE id IN (
    SELECT t.id FROM todos t JOIN todos o ON o.note_id = t.note_id AND o.text = t.text
    AND (o.created_at < t.created_at OR (o.created_at = t.created_at AND o.id < t.id)));
CREATE UNIQUE INDEX todos_note_text ON todos(note_id, text);
ALTER TABLE notes ADD COLUMN enrich_pending INTEGER NOT NULL DEFAULT 0;
CREATE TABLE google_flows (
    state_hash TEXT PRIMARY KEY,
    client_state TEXT NOT NULL,
    challenge TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE google_codes (
    code_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    challenge TEXT NOT NULL,
    redirect_uri TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
)sql";

// Full-text search for questions over notes. The index holds each note's title and text
// (its cleaned text when there is one) and is kept current by the engine itself.
constexpr std::string_view kVersion3Sqlite = R"sql(
CREATE VIRTUAL TABLE notes_search USING fts5(note_id, user_id, title, body, tokenize = 'porter unicode61');
INSERT INTO notes_search (note_id, user_id, title, body)
    SELECT id, user_id, title, CASE WHEN clean <> '' THEN clean ELSE raw END FROM notes;
CREATE TRIGGER notes_search_insert AFTER INSERT ON notes BEGIN
    INSERT INTO notes_search (note_id, user_id, title, body)
    VALUES (new.id, new.user_id, new.title, CASE WHEN new.clean <> '' THEN new.clean ELSE new.raw END);
END;
CREATE TRIGGER notes_search_update AFTER UPDATE OF title, raw, clean ON notes BEGIN
    DELETE FROM notes_search WHERE rowid IN
        (SELECT rowid FROM notes_search WHERE notes_search MATCH 'note_id:"' || old.id || '"');
    INSERT INTO notes_search (note_id, user_id, title, body)
    VALUES (new.id, new.user_id, new.title, CASE WHEN new.clean <> '' THEN new.clean ELSE new.raw END);
END;
CREATE TRIGGER notes_search_delete AFTER DELETE ON notes BEGIN
    DELETE FROM notes_search WHERE rowid IN
        (SELECT rowid FROM notes_search WHERE notes_search MATCH 'note_id:"' || old.id || '"');
END;
)sql";

constexpr std::string_view kVersion3Postgres = R"sql(
ALTER TABLE notes ADD COLUMN search tsvector GENERATED ALWAYS AS
    (to_tsvector('english', title || ' ' || CASE WHEN clean <> '' THEN clean ELSE raw END)) STORED;
CREATE INDEX notes_search ON notes USING GIN (search);
)sql";

// Idle sessions are swept by their last use; a Google sign-in flow remembers the address
// group that started it, so that one address holds only a few at a time.
constexpr std::string_view kVersion4 = R"sql(
CREATE INDEX sessions_last_used ON sessions(last_used_at);
ALTER TABLE google_flows ADD COLUMN started_by TEXT NOT NULL DEFAULT '';
CREATE INDEX google_flows_started_by ON google_flows(started_by, expires_at);
CREATE INDEX google_flows_expiry ON google_flows(expires_at);
)sql";

} // namespace

const std::vector<std::string_view> &schemaMigrations(Engine engine)
{
    static const std::vector<std::string_view> sqlite{kVersion1, kVersion2, kVersion3Sqlite, kVersion4};
    static const std::vector<std::string_view> postgres{kVersion1, kVersion2, kVersion3Postgres, kVersion4};
    return engine == Engine::Sqlite ? sqlite : postgres;
}

} // namespace zubd
