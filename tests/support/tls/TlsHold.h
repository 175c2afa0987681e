#pragma once

// Holds the loading of the TLS library, as a busy machine does to a thread that loads it: every
// dlopen of Qt's OpenSSL back end or of the OpenSSL libraries waits while the hold file exists
// (polled; a hold ends by itself after HoldLimitMs, so that a program that waits for the load
// on its GUI thread fails its test instead of hanging it). The loads go on, unchanged, once the
// file is gone.
//
// The hold file is named by the environment variable VELMOR_TEST_TLS_HOLD; without it nothing
// is held. Linked into a test executable (velmor_test_tls_hold, with dlopen exported so that the
// libraries' calls reach it), or preloaded into a program (velmor_test_tls_hold_preload), where
// it says on standard error when a load begins to wait and whether it runs on the main thread.

namespace TestSupport::TlsHold {

constexpr int HoldLimitMs = 30000;

// Loads waiting in the hold now.
int Waiting();
// Loads that passed through the hold (held or not).
int Passed();
// True once a TLS library load ran on the main thread (the thread that loaded this code).
bool LoadedOnMainThread();

} // namespace TestSupport::TlsHold
