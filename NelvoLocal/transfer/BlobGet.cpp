#include "transfer/BlobGet.h"

#include "async/Errors.h"
#include "async/Scheduler.h"
#include "transfer/BlobRequests.h"

#include <QNetworkProxyFactory>
#include <array>
#include <mutex>
#include <openssl/crypto.h>
#include <vector>

namespace nelvo::BlobTransfer {

namespace {

constexpr long ok = 200;
// What one read from the socket may take: the most libcurl allows.
constexpr long socketReadBytes = CURL_MAX_READ_SIZE;
// The main thread hears of progress at most this often: often enough for the idle limit, rarely
// enough that waking it costs nothing next to the transfer.
constexpr std::chrono::milliseconds activityInterval{20};

void initialiseOnce() {
    // Before any other thread uses libcurl; kept for the life of the process.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        throw std::bad_alloc();
}

// TLS sessions and resolved names shared by every download, whichever client below runs it, so a
// new connection need not make a full handshake.
class SharedSessions {
public:
    // Made on first use, kept for the life of the process.
    static CURLSH* handle() {
        static auto* const shared = new SharedSessions;
        return shared->share_;
    }

private:
    SharedSessions() : share_(curl_share_init()) {
        if (!share_)
            throw std::bad_alloc();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedSessions::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedSessions::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedSessions*>(self)->locks_.at(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedSessions*>(self)->locks_.at(data).unlock();
    }

    CURLSH* const share_;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

// Clients kept between downloads with their open connections, so the next download to the same
// host need not connect again. Each is used by one download at a time; a multi handle may move
// between threads as long as only one uses it.
std::mutex idleClientsLock;
auto* const idleClients = new std::vector<CURLM*>;

CURLM* takeClient() {
    const std::lock_guard lock(idleClientsLock);
    if (idleClients->empty())
        return curl_multi_init();
    CURLM* client = idleClients->back();
    idleClients->pop_back();
    return client;
}

void giveBack(CURLM* client) {
    const std::lock_guard lock(idleClientsLock);
    idleClients->push_back(client);
}

// The proxy the desktop configures for `url`, as Qt's own requests would use it.
void useDesktopProxy(CURL* easy, const QUrl& url) {
    for (const QNetworkProxy& proxy :
         QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url))) {
        QUrl address;
        if (proxy.type() == QNetworkProxy::HttpProxy)
            address.setScheme(QStringLiteral("http"));
        else if (proxy.type() == QNetworkProxy::Socks5Proxy)
            address.setScheme(QStringLiteral("socks5h"));
        else if (proxy.type() == QNetworkProxy::NoProxy)
            break;
        else
            continue;
        address.setHost(proxy.hostName());
        address.setPort(proxy.port());
        curl_easy_setopt(easy, CURLOPT_PROXY, address.toEncoded().constData());
        if (!proxy.user().isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
        }
        return;
    }
    // An empty proxy also keeps libcurl from reading the environment on its own.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
}

} // namespace

BlobGet::BlobGet(QUrl url, Receive receive, std::function<void()> ended)
    : url_(std::move(url)), receive_(std::move(receive)), ended_(std::move(ended)),
      multi_((initialiseOnce(), SharedSessions::handle(), takeClient())),
      relay_(std::make_shared<Relay>()), limits_([this] {
          timedOut_ = true;
          stop();
      }) {
    if (!multi_)
        throw std::bad_alloc();
    relay_->owner = this;
    thread_ = std::thread([this] { run(); });
}

BlobGet::~BlobGet() {
    stop();
    if (thread_.joinable())
        thread_.join();
    relay_->owner = nullptr;
    giveBack(multi_);
}

Task<BlobGet::Outcome> BlobGet::finished() {
    bool cancelled = false;
    while (!outcome_) {
        waiting_.emplace();
        // The thread must end before this does, so a cancelled wait goes on until it has.
        auto moved = waiting_->wait(cancelled ? WhenCancelled::ignore : WhenCancelled::endWait);
        try {
            co_await moved;
        } catch (const TaskCancelled&) {
            cancelled = true;
            stop();
        }
    }
    waiting_.reset();
    if (cancelled)
        throw TaskCancelled();
    Outcome outcome = *outcome_;
    outcome.timedOut = timedOut_;
    co_return outcome;
}

void BlobGet::stop() {
    stopped_ = true;
    curl_multi_wakeup(multi_);
}

void BlobGet::wake() {
    if (waiting_)
        waiting_->succeed();
}

void BlobGet::run() {
    Outcome outcome{.code = CURLE_FAILED_INIT, .status = 0, .timedOut = false, .error = {}};
    easy_ = curl_easy_init();
    if (easy_) {
        outcome.code = perform();
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &outcome.status);
        outcome.error = error_[0] ? error_ : curl_easy_strerror(outcome.code);
        curl_easy_cleanup(easy_);
    }
    ended_();
    // Frees what OpenSSL keeps for this thread (its error queue) before anyone waits for the end.
    OPENSSL_thread_stop();
    Scheduler::postToMainThread([relay = relay_, outcome = std::move(outcome)] {
        if (relay->owner) {
            relay->owner->outcome_ = outcome;
            relay->owner->wake();
        }
    });
}

CURLcode BlobGet::perform() {
    const QByteArray address = url_.toEncoded();
    const QByteArray version = QByteArray(serviceVersionHeader) + ": " + serviceVersion;
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, version.constData()), curl_slist_free_all);
    curl_easy_setopt(easy_, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy_, CURLOPT_SHARE, SharedSessions::handle());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, socketReadBytes);
    // Trust the system's hashed certificate directory, as Qt does, and not the bundle file too:
    // parsing every certificate in it costs tens of milliseconds on every request.
    curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &BlobGet::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &BlobGet::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    useDesktopProxy(easy_, url_);

    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK)
        return CURLE_FAILED_INIT;
    int running = 1;
    while (running > 0 && !stopped_) {
        if (curl_multi_perform(multi_, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    const CURLMsg* message = curl_multi_info_read(multi_, &left);
    const CURLcode code =
        message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_ABORTED_BY_CALLBACK;
    curl_multi_remove_handle(multi_, easy_);
    return code;
}

void BlobGet::noteActivity() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastNote_ < activityInterval || relay_->pending.exchange(true))
        return;
    lastNote_ = now;
    Scheduler::postToMainThread([relay = relay_] {
        relay->pending = false;
        if (relay->owner) {
            relay->owner->limits_.touch();
            relay->owner->wake();
        }
    });
}

std::size_t BlobGet::onHeader(char*, std::size_t, std::size_t size, void* self) {
    static_cast<BlobGet*>(self)->noteActivity();
    return size;
}

std::size_t BlobGet::onBody(char* data, std::size_t, std::size_t size, void* self) {
    auto* get = static_cast<BlobGet*>(self);
    get->noteActivity();
    long status = 0;
    curl_easy_getinfo(get->easy_, CURLINFO_RESPONSE_CODE, &status);
    if (get->stopped_ || status != ok || !get->receive_(data, size))
        return CURL_WRITEFUNC_ERROR;
    return size;
}

HttpClientError clientError(const BlobGet::Outcome& outcome) {
    const QString message = QString::fromStdString(outcome.error);
    switch (outcome.code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return HttpClientError(QNetworkReply::HostNotFoundError, message);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpClientError(QNetworkReply::ProxyNotFoundError, message);
    case CURLE_COULDNT_CONNECT:
        return HttpClientError(QNetworkReply::ConnectionRefusedError, message);
    case CURLE_OPERATION_TIMEDOUT:
        return HttpClientError(QNetworkReply::TimeoutError, message);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return HttpClientError(QNetworkReply::SslHandshakeFailedError, message);
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return HttpClientError(QNetworkReply::RemoteHostClosedError, message);
    default:
        return HttpClientError(QNetworkReply::UnknownNetworkError, message);
    }
}

} // namespace nelvo::BlobTransfer
