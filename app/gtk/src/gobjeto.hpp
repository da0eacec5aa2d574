#pragma once
// Owners for the GLib handles the shell keeps: one reference each, dropped when the owner goes.

#include <glib-object.h>
#include <glib.h>

#include <memory>

namespace zelvo::interno {

struct SoltarObjeto {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using Objeto = std::unique_ptr<T, SoltarObjeto>;

struct SoltarMemoria {
  void operator()(gpointer p) const { g_free(p); }
};
using TextoG = std::unique_ptr<gchar, SoltarMemoria>;

struct SoltarErro {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using ErroG = std::unique_ptr<GError, SoltarErro>;

struct SoltarBytes {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using BytesG = std::unique_ptr<GBytes, SoltarBytes>;

}  // namespace zelvo::interno
