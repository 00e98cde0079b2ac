#include "storage/schema.h"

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

} // namespace

const std::vector<std::string_view> &schemaMigrations()
{
    static const std::vector<std::string_view> steps{kVersion1};
    return steps;
}

} // namespace zubd
