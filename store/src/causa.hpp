#pragma once
// What a library error means for the user, in Portuguese: the part of it they can act on.

#include <string>
#include <string_view>

namespace zelvo::sql {

// "o arquivo X está em uso por outro programa; tente de novo" for a lock held past the wait, X
// being `arquivo`, the file's name; "não há espaço livre no disco", "o arquivo do banco está
// danificado", "o arquivo não é um banco do Zelvo" for the library's extended result code `codigo`
// and the system's error number it last met; empty when the library's own text is all there is to
// say.
std::string causa_do_erro(int codigo, int erro_do_sistema, std::string_view arquivo = {});

}  // namespace zelvo::sql
