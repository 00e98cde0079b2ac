#pragma once

#include "tests/support/fakestores.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"

#include <QUrl>

// One installation of the app: its own token store, request client and typed calls.
struct Client
{
    explicit Client(const QUrl &base)
        : api(base, tokens, QString())
        , service(api)
    { }
    MemoryTokenStore tokens;
    NetworkApiClient api;
    ServiceApi service;
};
