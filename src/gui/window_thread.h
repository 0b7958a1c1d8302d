// A callback that reaches a window, made safe to call from any thread: each
// call is posted to the thread of `window` (the window's, where Qt lets it
// be touched) and runs there later, with copies of its arguments. Calls
// still queued when the window goes are dropped with it. Use it for what
// the core tells from another thread, such as a record saved again by the
// save queue (RunRecorder::AddSavedListener); the run events already come
// on the window's thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

template <typename... Args, typename Fn>
std::function<void(Args...)> OnWindowThread(QObject* window, Fn fn) {
  return [window, fn = std::move(fn)](Args... args) {
    QMetaObject::invokeMethod(
        window,
        [fn, copies = std::make_tuple(std::decay_t<Args>(args)...)] { std::apply(fn, copies); },
        Qt::QueuedConnection);
  };
}
