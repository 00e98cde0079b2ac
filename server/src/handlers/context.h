#pragma once

#include "auth/googlesignin.h"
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

#include <memory>

namespace zubd {

// What the handlers share: the stores over one database, the processing backends and the
// sign-in guards. Built once at start-up by the server.
struct Services {
    Services(const Options &opts, Database &db, const Clock &c, Transcriber &t, TextProcessor &p)
        : options(opts), clock(c), stamps(c), users(db, stamps), notes(db, stamps), folders(db, stamps),
          modes(db, stamps), todos(db, stamps), dictionary(db, stamps), transcriber(t), processor(p),
          loginsByAddress(c, opts.loginAttempts, opts.loginWindowSeconds),
          loginsByEmail(c, opts.loginAttempts, opts.loginWindowSeconds)
    {
    }

    const Options &options;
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
    RateLimiter loginsByAddress;
    RateLimiter loginsByEmail;
    std::unique_ptr<GoogleSignIn> google; // null when the operator configured no Google client
};

} // namespace zubd
