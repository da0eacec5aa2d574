#pragma once
// What a library error means for the user, in Portuguese: the part of it they can act on.

#include <cstdint>
#include <string>

namespace zelvo::sql {

// "não há espaço livre no disco", "o arquivo do banco está danificado", "o arquivo não é um banco
// do Zelvo", "o arquivo está em uso por outro programa; tente de novo" (a lock held past the wait)
// for the library's extended result code `codigo` and the system's error number it last met;
// empty when the library's own text is all there is to say. The file's path goes in front of it.
std::string causa_do_erro(int codigo, int erro_do_sistema);

// Why a file of the store is not opened: "o arquivo pertence a outro usuário (dono: D)", and
// "outros usuários podem gravar no arquivo (modo 0666)". `diario` names the journal file meant,
// empty for the database file itself (which the message already names).
std::string causa_arquivo_de_outro_usuario(const std::string& diario, const std::string& dono);
std::string causa_arquivo_aberto_aos_outros(const std::string& diario, unsigned modo);

// A file that lacks one of the store's tables, at schema `versao` where this build writes
// `versao_atual`: a later version's, or another program's.
std::string causa_sem_as_tabelas(std::int64_t versao, std::int64_t versao_atual);

}  // namespace zelvo::sql
