#include "installer_download.h"

#include <platform/paths.h>
#include <sys/stat.h>
#include <tarnwick/tarnwick.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "console.h"
#include "download_deadline.h"

namespace kvupdater {
namespace {

struct DownloaderReleaser {
    void operator()(TarnwickDownloader* handle) const {
        // 0: an unfinished download keeps its files, so that the next run can continue it.
        Tarnwick_Downloader_Release(handle, 0);
    }
};
using Downloader = std::unique_ptr<TarnwickDownloader, DownloaderReleaser>;

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

Downloader Resume(const std::string& resumePath, long long maxBytes) {
    TarnwickHandle handle = nullptr;
    // The resume file is only text on disk: the bound is ours, whatever it says.
    if (Tarnwick_Downloader_LoadBounded(&handle, resumePath.c_str(), maxBytes) != TARNWICK_OK) {
        return nullptr;
    }
    return Downloader(handle);
}

Downloader StartFresh(const std::string& url, const std::string& installerPath,
                      const std::string& resumePath, long long maxBytes) {
    const std::string folder = installerPath.substr(0, installerPath.find_last_of('/'));
    const std::string name = platform::FileNamePart(installerPath);
    TarnwickRequest request{url.c_str(), folder.c_str(), name.c_str(), 1};
    TarnwickOptions options{resumePath.c_str(), "", 0, 0, 3, -1, maxBytes};
    TarnwickHandle handle = nullptr;
    if (Tarnwick_Downloader_Initialize(&request, &handle, &options) != TARNWICK_OK) {
        return nullptr;
    }
    return Downloader(handle);
}

void SayWhyStopped(DownloadDeadline::Verdict verdict, const InstallerDeadline& limits) {
    if (verdict == DownloadDeadline::Verdict::TooSlow) {
        ConsolePrint("%lld 秒内平均下载速度低于每秒 %lld 字节，已停止下载\n",
                     static_cast<long long>(limits.rateWindow.count()), limits.minBytesPerSecond);
    } else {
        ConsolePrint("下载超过 %lld 秒的时限，已停止下载\n",
                     static_cast<long long>(limits.totalTime.count()));
    }
}

}  // namespace

bool DownloadInstaller(const std::string& url, const std::string& installerPath,
                       const std::string& resumePath, const DownloadBounds& bounds) {
    const long long maxBytes = bounds.installerBytes;
    Downloader downloader;
    if (FileExists(resumePath)) {
        downloader = Resume(resumePath, maxBytes);
        // A resume file that cannot be used is worth nothing: start the file afresh.
        if (!downloader) std::remove(resumePath.c_str());
    }
    if (!downloader) downloader = StartFresh(url, installerPath, resumePath, maxBytes);
    if (!downloader) return false;

    DownloadDeadline deadline(bounds.installerDeadline, DownloadDeadline::Clock::now(),
                              Tarnwick_Downloader_GetDownloadedSize(downloader.get()));
    auto verdict = DownloadDeadline::Verdict::Going;
    bool progressShown = false;
    while (Tarnwick_Downloader_GetState(downloader.get()) == TARNWICK_STATE_RUNNING) {
        const long long total = Tarnwick_Downloader_GetFileSize(downloader.get());
        const long long done = Tarnwick_Downloader_GetDownloadedSize(downloader.get());
        ConsolePrint("\r总文件大小：%lld，已下载文件大小：%lld", total, done);
        progressShown = true;
        verdict = deadline.Check(DownloadDeadline::Clock::now(), done);
        if (verdict != DownloadDeadline::Verdict::Going) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (progressShown) ConsolePrint("\n");
    if (verdict != DownloadDeadline::Verdict::Going) {
        // Releasing the engine ends the transfer; the run's failure removes what came.
        SayWhyStopped(verdict, bounds.installerDeadline);
        return false;
    }
    if (Tarnwick_Downloader_GetState(downloader.get()) == TARNWICK_STATE_COMPLETE) return true;
    // The engine stops a file at the bound: announced beyond it, or grown to it and failed.
    const long long total = Tarnwick_Downloader_GetFileSize(downloader.get());
    if (total > maxBytes || Tarnwick_Downloader_GetDownloadedSize(downloader.get()) >= maxBytes) {
        ConsolePrint("安装文件超过 %lld 字节的上限，已停止下载\n", maxBytes);
        // Nothing of it is worth resuming.
        Tarnwick_Downloader_Release(downloader.release(), 1);
    }
    return false;
}

}  // namespace kvupdater
