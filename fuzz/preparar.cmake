# The fuzz build: clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer. Every
# library is instrumented for coverage; the targets of fuzz/ link the fuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZELVO_FUZZ pede o clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# libstdc++ 12 offers std::expected only to a compiler that announces conditionally trivial
# special members (__cpp_concepts 202002L); clang announces them from version 19 and implements
# them from 16. For an older clang the build uses a copy of the library's own <expected> whose
# copy, move and destruction are always the non-trivial ones: the same behaviour, never trivial.
# Found first on the include path, it stands in for the original in this build only.
set(ZELVO_EXPECTED_ORIGINAL "")
foreach(pasta ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  if(ZELVO_EXPECTED_ORIGINAL STREQUAL "" AND EXISTS "${pasta}/expected")
    set(ZELVO_EXPECTED_ORIGINAL "${pasta}/expected")
  endif()
endforeach()
if(ZELVO_EXPECTED_ORIGINAL STREQUAL "")
  message(FATAL_ERROR "<expected> da biblioteca padrão não encontrado")
endif()
file(READ "${ZELVO_EXPECTED_ORIGINAL}" texto)
string(FIND "${texto}" "__cpp_concepts >= 202002L" portao)
if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19 AND NOT portao EQUAL -1)
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    string(REPLACE "&& __cpp_concepts >= 202002L" "" texto "${texto}")
    string(REGEX REPLACE "constexpr ~expected\\(\\) = default;" "" texto "${texto}")
    string(REGEX REPLACE "expected\\(const expected&\\) = default;" "" texto "${texto}")
    string(REGEX REPLACE "expected\\(expected&&\\) = default;" "" texto "${texto}")
    string(REGEX REPLACE
           "&&[ \t\n]*\\(!is_trivially_(copy|move)_constructible_v<_Tp>[ \t\n]*\\|\\|[ \t\n]*!is_trivially_(copy|move)_constructible_v<_Er>\\)"
           "" texto "${texto}")
    string(REGEX REPLACE "&&[ \t\n]*\\(!is_trivially_(copy|move)_constructible_v<_Er>\\)" ""
           texto "${texto}")
    string(REGEX REPLACE
           "requires[ \t\n]*\\(!is_trivially_destructible_v<_Tp>\\)[ \t\n]*\\|\\|[ \t\n]*\\(!is_trivially_destructible_v<_Er>\\)"
           "" texto "${texto}")
    string(REGEX REPLACE "requires[ \t\n]*\\(!is_trivially_destructible_v<_Er>\\)" "" texto
           "${texto}")
    string(FIND "${texto}" "is_trivially_" sobra)
    if(NOT sobra EQUAL -1)
      message(FATAL_ERROR "${ZELVO_EXPECTED_ORIGINAL} não tem a forma esperada; "
                          "a cópia para o clang ${CMAKE_CXX_COMPILER_VERSION} não foi feita")
    endif()
  else()
    string(REPLACE "&& __cpp_concepts >= 202002L" "" texto "${texto}")
  endif()
  # Rewritten only when it changes, or every configure would rebuild everything.
  file(WRITE "${CMAKE_BINARY_DIR}/compat/expected.novo" "${texto}")
  file(COPY_FILE "${CMAKE_BINARY_DIR}/compat/expected.novo" "${CMAKE_BINARY_DIR}/compat/expected"
       ONLY_IF_DIFFERENT)
  include_directories(BEFORE SYSTEM "${CMAKE_BINARY_DIR}/compat")
endif()
