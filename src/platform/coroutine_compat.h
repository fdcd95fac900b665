#pragma once
// One name for the coroutine library: the web build's compiler ships only the experimental
// header.
#if __has_include(<coroutine>)
#include <coroutine>
namespace dovra::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace dovra::coro
#else
#include <experimental/coroutine>
namespace dovra::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace dovra::coro
#endif
