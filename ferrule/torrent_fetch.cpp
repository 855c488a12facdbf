#include "torrent_fetch.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "file_utils.h"
#include "platform/regular_file.h"
#include "platform/socket_owner.h"

namespace {

// Far larger than any real torrent of a video; stops a wrong URL from filling the disk.
constexpr std::size_t kMaxTorrentBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 64;

// Bencode reader over [pos, end): true when one value was read whole.
class Bencode {
public:
    explicit Bencode(const std::string& bytes) : s_(bytes) {}

    bool IsTorrent() {
        if (pos_ >= s_.size() || s_[pos_] != 'd') return false;
        if (!Dict(0, true)) return false;
        return pos_ == s_.size() && hasInfo_;
    }

private:
    bool Value(int depth) {
        if (depth > kMaxDepth || pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == 'i') return Integer();
        if (c == 'l') return List(depth);
        if (c == 'd') return Dict(depth, false);
        std::string ignored;
        return String(ignored);
    }

    bool Integer() {
        ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        const std::size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == digits || pos_ >= s_.size() || s_[pos_] != 'e') return false;
        ++pos_;
        return true;
    }

    bool String(std::string& out) {
        std::size_t length = 0;
        const std::size_t digits = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            length = length * 10 + static_cast<std::size_t>(s_[pos_] - '0');
            if (length > s_.size()) return false;
            ++pos_;
        }
        if (pos_ == digits || pos_ >= s_.size() || s_[pos_] != ':') return false;
        ++pos_;
        if (length > s_.size() - pos_) return false;
        out = s_.substr(pos_, length);
        pos_ += length;
        return true;
    }

    bool List(int depth) {
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != 'e') {
            if (!Value(depth + 1)) return false;
        }
        if (pos_ >= s_.size()) return false;
        ++pos_;
        return true;
    }

    bool Dict(int depth, bool top) {
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != 'e') {
            std::string key;
            if (!String(key)) return false;
            const bool isInfo = top && key == "info";
            if (isInfo && (pos_ >= s_.size() || s_[pos_] != 'd')) return false;
            if (!Value(depth + 1)) return false;
            if (isInfo) hasInfo_ = true;
        }
        if (pos_ >= s_.size()) return false;
        ++pos_;
        return true;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
    bool hasInfo_ = false;
};

// How often a download looks at its abort flag: an easy transfer would look about once a
// second while a host says nothing, and a preparation given up must free its slot sooner.
constexpr int kAbortLookMs = 50;

struct Download {
    std::FILE* file = nullptr;
    std::size_t bytes = 0;
};

std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
    Download* d = static_cast<Download*>(user);
    const std::size_t n = size * count;
    d->bytes += n;
    if (d->bytes > kMaxTorrentBytes) return 0;
    return std::fwrite(data, 1, n, d->file);
}

// The hosts asked directly: loopback ones, never through a proxy the environment names, so
// that a request for one reaches the address it names, and those the user keeps from proxies.
std::string DirectHosts() {
    std::string hosts = "localhost,127.0.0.0/8,::1";
    const char* own = std::getenv("no_proxy");
    if (own == nullptr || *own == '\0') own = std::getenv("NO_PROXY");
    if (own != nullptr && *own != '\0') hosts += std::string(",") + own;
    return hosts;
}

// Whether the request under way (after any redirection) names a loopback host. One that names
// another host may go through the user's proxy, which may listen on loopback as an account of
// its own; that is the user's choice. Unknown counts as loopback.
bool RequestNamesLoopback(CURL* curl) {
    char* url = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr)
        return true;
    CURLU* parsed = curl_url();
    char* host = nullptr;
    bool loopback = true;
    if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string name = host;
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        loopback = curl_strequal(name.c_str(), "localhost") || platform::IsLoopbackAddress(name);
    }
    curl_free(host);
    curl_url_cleanup(parsed);
    return loopback;
}

// Called once a connection is made, before a byte of the request goes out. The player
// publishes a torrent on its own file server on loopback, where any user of the machine can
// listen as well (on a port the server did not get, or left): the request would tell that
// user what is played, and the answer would be taken as the player's torrent. A loopback
// server is talked to only when it is this user's.
int CheckLoopbackServer(void* curl, char* serverAddress, char* localAddress, int serverPort,
                        int localPort) {
    if (!platform::IsLoopbackAddress(serverAddress) ||
        !RequestNamesLoopback(static_cast<CURL*>(curl)))
        return CURL_PREREQFUNC_OK;
    std::string error;
    const std::optional<uid_t> owner =
        platform::TcpServerOwner(localAddress, static_cast<std::uint16_t>(localPort), serverAddress,
                                 static_cast<std::uint16_t>(serverPort), error);
    if (owner && *owner == ::geteuid()) return CURL_PREREQFUNC_OK;
    if (owner)
        std::fprintf(stderr,
                     "torrent not fetched: the server at %s:%d is another user's (uid %u)\n",
                     serverAddress, serverPort, static_cast<unsigned>(*owner));
    else
        std::fprintf(stderr,
                     "torrent not fetched: the server at %s:%d is not known to be this "
                     "user's: %s\n",
                     serverAddress, serverPort, error.c_str());
    return CURL_PREREQFUNC_ABORT;
}

// Runs the transfer to its end, or until `abort` is set.
CURLcode Perform(CURL* curl, const std::atomic<bool>& abort) {
    CURLM* multi = curl_multi_init();
    if (multi == nullptr) return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (!abort) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            const CURLMsg* message = curl_multi_info_read(multi, &queued);
            result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                        : CURLE_FAILED_INIT;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, kAbortLookMs, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

bool DownloadTo(const std::string& url, const std::string& path, int limitMs,
                const std::atomic<bool>& abort) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return false;
    Download d;
    d.file = OpenPrivateFile(path, false);
    if (d.file == nullptr) {
        curl_easy_cleanup(curl);
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limitMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limitMs));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    const std::string direct = DirectHosts();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, direct.c_str());
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, CheckLoopbackServer);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, curl);
    const CURLcode result = Perform(curl, abort);
    curl_easy_cleanup(curl);
    const bool closed = std::fclose(d.file) == 0;
    return result == CURLE_OK && closed;
}

}  // namespace

bool IsTorrentData(const std::string& bytes) { return Bencode(bytes).IsTorrent(); }

bool IsTorrentFile(const std::string& path) {
    // Whatever stands under the name by now: a FIFO must not stop the stream, nor a device
    // feed it without end.
    std::string bytes, error;
    return platform::ReadRegularFile(path, kMaxTorrentBytes, bytes, error) && IsTorrentData(bytes);
}

bool FetchTorrentFile(const std::vector<std::string>& urls, const std::string& target, int limitMs,
                      const std::atomic<bool>& abort) {
    const std::string part = target + ".part";
    for (const std::string& url : urls) {
        if (abort) break;
        const bool ok = DownloadTo(url, part, limitMs, abort) && IsTorrentFile(part);
        if (ok && std::rename(part.c_str(), target.c_str()) == 0) return true;
        ForceDeleteFile(part);
    }
    return false;
}
