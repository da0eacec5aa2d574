#include <cstdlib>

#include "src/inicio.hpp"

int main(int argc, char** argv) {
  // The web engine opens a remote inspector where these name a port, and whoever reaches it runs
  // script in the pages, with every command they call. Cleared before the web context exists;
  // only the test program keeps them.
  for (const char* nome : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER"}) {
    ::unsetenv(nome);
  }
  return zelvo::interno::rodar_zelvo(argc, argv, {});
}
