#pragma once

#include "server/src/auth/googlesigninflow.h"
#include "server/src/auth/ratelimiter.h"
#include "server/src/auth/signinguard.h"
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
        , signIns(c, {opts.loginAttempts, opts.loginWindowSeconds})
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
    SignInGuard signIns;
    RateLimiter signupsByAddress;
    std::unique_ptr<GoogleSignInFlow> google; // null when the operator configured no Google client
    // Runs the enrichment a note was owed, off the request path; set by the server.
    std::function<void(const std::string &userId, const std::string &noteId)> enrichLater;
    // Called by a long processing job between two of its pieces, on the worker running it,
    // so that other users' waiting jobs get a turn; set by the server, may be empty.
    std::function<void()> betweenPieces;
};

} // namespace zubd
