#pragma once
// One open file descriptor, closed when its owner ends.

#include <unistd.h>

#include <utility>

namespace zelvo {

class Descritor {
 public:
  Descritor() = default;
  explicit Descritor(int fd) : fd_(fd) {}
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  Descritor(Descritor&& outro) noexcept : fd_(std::exchange(outro.fd_, -1)) {}
  Descritor& operator=(Descritor&& outro) noexcept {
    if (this != &outro) {
      fechar();
      fd_ = std::exchange(outro.fd_, -1);
    }
    return *this;
  }
  ~Descritor() { fechar(); }

  int get() const { return fd_; }
  bool aberto() const { return fd_ >= 0; }
  void fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Hands the descriptor over: nothing closes it any more.
  int soltar() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace zelvo
