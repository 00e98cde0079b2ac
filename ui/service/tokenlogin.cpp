/*
 * Exchanges credentials for a bearer token: posts them as compact JSON without token or cookies,
 * turns whatever comes back into a LoginResult, stores the token only on a success that carries
 * one, and calls `done` only while its context lives. clearToken only forwards to the store.
 */
#include "ui/service/tokenlogin.h"

#include "ui/service/apiclient.h"
#include "ui/service/recordparsers.h"
#include "ui/service/tokenstore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {
QString unreachable()
{
    return QStringLiteral("Couldn't reach the server");
}
} // namespace

void tokenLogin(ApiClient &api, TokenStore &tokens, const QString &email, const QString &password,
                const QObject *context, std::function<void(const LoginResult &)> done)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    ApiRequest request = ApiRequest::json("POST", QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.withCredentials = false;

    // `guarded` separates "no context given" (always call back) from "context destroyed" (QPointer
    // now null); without it a null context would look dead and `done` would never run.
    QPointer<const QObject> guard(context);
    const bool guarded = context != nullptr;
    api.apiFetch(QStringLiteral("/api/auth/token"), request, nullptr,
                 [&tokens, guard, guarded, done = std::move(done)](const ApiResult &result) {
                     LoginResult outcome;
                     const std::optional<QJsonObject> object
                         = result ? RecordParsers::jsonObject(result->body) : std::nullopt;
                     if (!object) {
                         outcome.error = unreachable();
                     } else if (!result->ok()) {
                         outcome.error = RecordParsers::text(*object, QLatin1StringView("error"));
                         if (outcome.error.isEmpty())
                             outcome.error = QStringLiteral("Login failed");
                     } else {
                         // A success without a token is not an answer we can sign in with.
                         const QString token = RecordParsers::text(*object, QLatin1StringView("token"));
                         // A store that refuses the write is reported like an unusable reply;
                         // error paths never reach setToken, so an earlier token stays.
                         if (!token.isEmpty() && tokens.setToken(token))
                             outcome.ok = true;
                         else
                             outcome.error = unreachable();
                     }
                     // The token is already stored here, so a destroyed context skips only the
                     // callback.
                     if (done && (!guarded || guard))
                         done(outcome);
                 });
}

void clearToken(TokenStore &tokens)
{
    tokens.clearToken();
}
