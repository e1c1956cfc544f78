#include "tgn/Transport.h"

#include "Platform.h"
#include "iHttpTransport.h"

#include <rapidjson/error/en.h>

namespace tgn {
namespace transports {

sParam sParam::textValue(std::string value)
{
    sParam param;
    param.kind = kText;
    param.text = std::move(value);
    return param;
}

sParam sParam::binaryValue(std::vector<uint8_t> bytes)
{
    sParam param;
    param.kind = kBinary;
    param.data = std::move(bytes);
    return param;
}

bool hasBinary(const tParams& params)
{
    for (const auto& entry : params)
        if (entry.second.kind == sParam::kBinary)
            return true;
    return false;
}

std::string formBody(const tParams& params)
{
    std::string body;
    for (const auto& entry : params) {
        if (!body.empty())
            body += '&';
        body += entry.first + "=" + entry.second.text;
    }
    return body;
}

std::string multipartBody(const tParams& params)
{
    const std::string boundary = kBoundary;
    std::string body;
    for (const auto& entry : params) {
        body += "--" + boundary + "\r\n";
        if (entry.second.kind == sParam::kBinary) {
            body += "Content-Disposition: form-data; name=\"" + entry.first + "\"; filename=\"" + entry.first +
                    "\"\r\n";
            body += "Content-Type: application/octet-stream\r\n\r\n";
            body.append(entry.second.data.begin(), entry.second.data.end());
            body += "\r\n";
        } else if (entry.second.kind == sParam::kText) {
            body += "Content-Disposition: form-data; name=\"" + entry.first + "\"\r\n\r\n" + entry.second.text +
                    "\r\n";
        } else {
            Platform::log("wrong POST request param type");
        }
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string queryUrl(const std::string& url, const tParams& params)
{
    std::string out = url;
    bool first = true;
    for (const auto& entry : params) {
        if (entry.second.kind != sParam::kText) {
            Platform::log("GET param is not str");
        } else {
            out += first ? "?" : "&";
            out += entry.first + "=" + entry.second.text;
        }
        first = false;
    }
    return out;
}

int iHttpTransport::getWithParams(const std::string& url, int requestType, tCompletion completion, void* userData,
                                  const tParams& params)
{
    return get(queryUrl(url, params), requestType, completion, userData);
}

namespace {

Engine::HttpCompletion wrap(tCompletion completion, const char* operation)
{
    return [completion, operation](const int& tag, const Engine::HttpBody& body, void* userData) {
        if (body.empty())
            Platform::log("[cHttpTransportLinux] Error %s", operation);
        if (completion)
            completion(tag, body, userData);
    };
}

} // namespace

cHttpTransportLinux::cHttpTransportLinux() : m_http(Engine::createHttpTransport()) {}

cHttpTransportLinux::~cHttpTransportLinux() = default;

int cHttpTransportLinux::post(const std::string& url, int requestType, tCompletion completion, void* userData,
                              const tParams& params)
{
    Engine::HttpHeaders headers;
    std::string body;
    if (hasBinary(params)) {
        body = multipartBody(params);
        headers["Content-Type"] = std::string("multipart/form-data; boundary=") + kBoundary;
    } else {
        body = formBody(params);
    }
    m_http->postData(Engine::cString(url), requestType, headers, Engine::cString(std::move(body)),
                     wrap(completion, "httpPostRequest"), userData);
    return 1;
}

int cHttpTransportLinux::get(const std::string& url, int requestType, tCompletion completion, void* userData)
{
    m_http->get(Engine::cString(url), requestType, wrap(completion, "httpGetRequest"), userData);
    return 1;
}

std::unique_ptr<iHttpTransport> createHttpTransport()
{
    return std::make_unique<cHttpTransportLinux>();
}

bool parseJsonAnswer(const std::vector<uint8_t>& body, rapidjson::Document& document)
{
    const rapidjson::ParseResult result =
        Engine::parseJsonText(reinterpret_cast<const char*>(body.data()), body.size(), document);
    if (result.IsError()) {
        Platform::log("JSON parse error:%s", rapidjson::GetParseError_En(result.Code()));
        return false;
    }
    return true;
}

} // namespace transports
} // namespace tgn
