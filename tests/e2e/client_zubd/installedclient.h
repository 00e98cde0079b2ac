#pragma once

#include "fakestores.h"
#include "networkapiclient.h"
#include "serviceapi.h"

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
