#pragma once
// Rules of opening a media address, shared by the decoder's probing and by
// whoever checks an address before handing it over. Pure functions; any thread.

#include <cstdint>
#include <string>

namespace decoder_open {

// Protocols a server-given address may use. Nested opens (playlist entries,
// segments, the transports of RTSP) inherit the list, so a network playlist
// can never name a local file, a pipe, a descriptor or a concatenation.
constexpr const char* NETWORK_PROTOCOLS = "http,https,tls,tcp,udp,rtp,rtsp,hls,crypto";

// An address without a URL scheme (or with "file:") names a local file.
bool IsLocalPath(const std::string& url);
// A local path that names something other than a regular file (a FIFO, a
// terminal, a device): opening or reading it may block in the system, where
// the interrupt callback cannot reach. A missing file is left to the library.
bool NamesSpecialFile(const std::string& url);
// Every demuxer of the library but the refused ones; nested opens inherit it.
const std::string& FormatWhitelist();

// A stream timestamp in microseconds.
inline int64_t ToMicroseconds(int64_t ts, double timeBase)
{
    return static_cast<int64_t>(ts * timeBase * 1e6);
}

}  // namespace decoder_open
