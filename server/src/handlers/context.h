#pragma once

#include "auth/googlesigninflow.h"
#include "auth/ratelimiter.h"
#include "config/options.h"
#include "processing/textprocessor.h"
#include "processing/transcriber.h"
#include "storage/dictionarystore.h"
#include "storage/folderstore.h"
#include "storage/modestore.h"
#include "storage/notestore.h"
#include "storage/todostore.h"
#include "storage/userstore.h"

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
