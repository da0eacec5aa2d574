#pragma once
// A disk whose every sync takes a set time: a file layer over SQLite's default one, made the
// default of the test program while it lives, so that every connection the program opens (the
// store's, the watcher's, the commands') writes through it. It counts the syncs, which lets a
// test measure a wait in syncs rather than in wall-clock time.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace zelvo::testes {

class VfsLenta {
 public:
  explicit VfsLenta(std::chrono::milliseconds demora) {
    estado().demora.store(demora.count());
    estado().sincronizacoes.store(0);
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    estado().base = base;
    vfs_ = *base;
    vfs_.zName = "zelvo-lenta";
    vfs_.szOsFile = static_cast<int>(sizeof(Arquivo)) + base->szOsFile;
    vfs_.pAppData = nullptr;
    vfs_.xOpen = &abrir;
    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) std::abort();
  }
  ~VfsLenta() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(estado().base, 1);
  }
  VfsLenta(const VfsLenta&) = delete;
  VfsLenta& operator=(const VfsLenta&) = delete;

  // From now on every sync takes `demora`.
  static void definir_demora(std::chrono::milliseconds demora) {
    estado().demora.store(demora.count());
  }

  // Syncs asked of the disk since it was made, by every connection.
  static std::uint64_t sincronizacoes() { return estado().sincronizacoes.load(); }
  static std::chrono::milliseconds demora() {
    return std::chrono::milliseconds(estado().demora.load());
  }

 private:
  struct Estado {
    sqlite3_vfs* base = nullptr;
    std::atomic<std::int64_t> demora{0};
    std::atomic<std::uint64_t> sincronizacoes{0};
  };
  static Estado& estado() {
    static Estado e;
    return e;
  }

  // Our file, followed in the same allocation by the default layer's own.
  struct Arquivo {
    sqlite3_file cabeca;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Arquivo*>(f)->real; }

  static int abrir(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida) {
    auto* a = reinterpret_cast<Arquivo*>(f);
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    a->cabeca.pMethods = nullptr;
    sqlite3_vfs* base = estado().base;
    const int rc = base->xOpen(base, nome, a->real, flags, saida);
    if (a->real->pMethods != nullptr) a->cabeca.pMethods = &METODOS;
    return rc;
  }

  static int fechar(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
  static int ler(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), p, n, o);
  }
  static int escrever(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xWrite(real(f), p, n, o);
  }
  static int truncar(sqlite3_file* f, sqlite3_int64 n) {
    return real(f)->pMethods->xTruncate(real(f), n);
  }
  static int sincronizar(sqlite3_file* f, int flags) {
    estado().sincronizacoes.fetch_add(1);
    std::this_thread::sleep_for(demora());
    return real(f)->pMethods->xSync(real(f), flags);
  }
  static int tamanho(sqlite3_file* f, sqlite3_int64* n) {
    return real(f)->pMethods->xFileSize(real(f), n);
  }
  static int travar(sqlite3_file* f, int n) { return real(f)->pMethods->xLock(real(f), n); }
  static int destravar(sqlite3_file* f, int n) { return real(f)->pMethods->xUnlock(real(f), n); }
  static int reservada(sqlite3_file* f, int* n) {
    return real(f)->pMethods->xCheckReservedLock(real(f), n);
  }
  static int controle(sqlite3_file* f, int op, void* p) {
    return real(f)->pMethods->xFileControl(real(f), op, p);
  }
  static int setor(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
  static int caracteristicas(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
  }
  static int mapa_shm(sqlite3_file* f, int i, int n, int e, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
  }
  static int trava_shm(sqlite3_file* f, int o, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), o, n, flags);
  }
  static void barreira_shm(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
  static int desmapa_shm(sqlite3_file* f, int apagar) {
    return real(f)->pMethods->xShmUnmap(real(f), apagar);
  }
  static int buscar(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return real(f)->pMethods->xFetch(real(f), o, n, p);
  }
  static int devolver(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), o, p);
  }

  // Version 3 of the methods; the default layer on Linux has them all.
  static constexpr sqlite3_io_methods METODOS = {
      3,          &fechar,       &ler,         &escrever, &truncar, &sincronizar,     &tamanho,
      &travar,    &destravar,    &reservada,   &controle, &setor,   &caracteristicas, &mapa_shm,
      &trava_shm, &barreira_shm, &desmapa_shm, &buscar,   &devolver};

  sqlite3_vfs vfs_{};
};

}  // namespace zelvo::testes
