#pragma once

#include "server/src/auth/googlesigninflow.h"
#include "server/src/auth/ratelimiter.h"
#include "server/src/config/options.h"
#include "server/src/processing/textprocessor.h"
#include "server/src/processing/transcriber.h"
#include "server/src/storage/dictionarystore.h"
#include "server/src/storage/folderstore.h"
#include "server/src/storage/modestore.h"
#include "server/src/storage/notestore.h"
#include "server/src/storage/todostore.h"
#include "server/src/storage/userstore.h"

#include <functional>
#include <memory>

namespace zubd {

// What the handlers share: the stores over one database, the processing backends and the
// sign-in guards. Built once at start-up by the server.
struct Services
{
    Services(const Options &opts, Database &db, const Clock &c, Transcriber &t, TextProcessor &p)
        : options(opts)
        , db(db)
        , clock(c)
        , stamps(c)
        , users(db, stamps, c, opts.sessionIdleSeconds)
        , notes(db, stamps)
        , folders(db, stamps)
        , modes(db, stamps)
        , todos(db, stamps)
        , dictionary(db, stamps)
        , transcriber(t)
        , processor(p)
        , loginsByAddress(c, {opts.loginAttempts, opts.loginWindowSeconds, kFirstDelaySeconds, opts.loginWindowSeconds})
        , loginsByEmail(c, {opts.loginAttempts, opts.loginWindowSeconds, kFirstDelaySeconds, kMaxEmailDelaySeconds})
        , signupsByAddress(c, {opts.signupAttempts, opts.signupWindowSeconds, 0, 0})
    { }

    const Options &options;
    Database &db;
    const Clock &clock;
    StampSource stamps;
    UserStore users;
    NoteStore notes;
    FolderStore folders;
    ModeStore modes;
    TodoStore todos;
    DictionaryStore dictionary;
    Transcriber &transcriber;
    TextProcessor &processor;
    // An address that keeps guessing waits longer and longer, up to the whole window; an
    // account being guessed at from anywhere waits only briefly, so that nobody can keep
    // its owner out.
    static constexpr int kFirstDelaySeconds = 5;
    static constexpr int kMaxEmailDelaySeconds = 30;
    RateLimiter loginsByAddress;
    RateLimiter loginsByEmail;
    RateLimiter signupsByAddress;
    std::unique_ptr<GoogleSignInFlow> google; // null when the operator configured no Google client
    // Runs the enrichment a note was owed, off the request path; set by the server.
    std::function<void(const std::string &userId, const std::string &noteId)> enrichLater;
};

} // namespace zubd
