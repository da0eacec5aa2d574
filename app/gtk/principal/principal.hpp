#pragma once
// The hop to the main thread, where every GTK and WebKit call of the shell runs. GLib only.

#include <functional>

namespace zelvo::interno {

// The thread that calls this first is the main thread; the shell calls it as it starts.
void marcar_thread_principal();
bool na_thread_principal();

// Runs `f` on the main thread: at once when already there, else as a task of the default main
// context, which owns `f` until it has run and releases it there.
void no_principal(std::function<void()> f);

}  // namespace zelvo::interno
