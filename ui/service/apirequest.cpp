/*
 * Builds a request with the given method, a JSON Content-Type header and the body as raw bytes.
 */
#include "ui/service/apiclient.h"

ApiRequest ApiRequest::json(const QByteArray &method, const QByteArray &jsonBody)
{
    ApiRequest request;
    request.method = method;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = jsonBody;
    return request;
}
