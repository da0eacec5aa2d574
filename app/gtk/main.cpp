#include "src/inicio.hpp"

int main(int argc, char** argv) { return zelvo::interno::rodar_zelvo(argc, argv, {}); }
