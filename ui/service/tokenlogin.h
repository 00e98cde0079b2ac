#pragma once

#include <QObject>
#include <QString>
#include <functional>

class ApiClient;
class TokenStore;

struct LoginResult
{
    bool ok = false;
    QString error; // text for the user when !ok
};

// Exchanges an e-mail and password for a bearer token (without token or cookies) and stores
// it under "zub-token". Every failure becomes a result: the service's `error`, "Login failed"
// when an error reply has no text, "Couldn't reach the server" when there was no usable
// answer. A failed exchange leaves an earlier token in place. The token is stored even when
// `context` is gone by then; only `done` is skipped.
void tokenLogin(ApiClient &api, TokenStore &tokens, const QString &email, const QString &password,
                const QObject *context, std::function<void(const LoginResult &)> done);

// Forgets the token; sends nothing to the service.
void clearToken(TokenStore &tokens);
