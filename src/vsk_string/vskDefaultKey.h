// The scrambler's built-in key, shared by the client and the development server.
// It is a constant of the wire protocol (a fixed XOR every server speaks), not a
// secret. Its characters must not XOR to 0, or scrambling would change nothing.
#pragma once

namespace vaskel {

inline constexpr char VSK_DEFAULT_KEY[] = "{09F0B8EC-C52F-4477-82D5-D4A9160F2FDF}";

}  // namespace vaskel
