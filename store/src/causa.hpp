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
// A journal that is also another file: "o arquivo J tem mais de um nome (2 links físicos)".
std::string causa_diario_com_outros_nomes(const std::string& diario, unsigned links);

// What lies where a file of the store should be: "no lugar do arquivo há um link simbólico" (or
// "uma pasta", "um pipe nomeado (FIFO)", "um dispositivo", "um socket"), for the file type bits of
// `tipo` (S_IFLNK, S_IFDIR...).
std::string causa_no_lugar_do_arquivo(const std::string& diario, unsigned tipo);
// A file of the store missing on a read-only mount: "o disco está montado somente leitura e o
// arquivo não pode ser criado".
std::string causa_disco_somente_leitura(const std::string& diario);
// The folder of the store: "outros usuários podem gravar na pasta P (modo 0777)", and "a pasta P
// pertence a outro usuário (dono: D)".
std::string causa_pasta_aberta_aos_outros(const std::string& pasta, unsigned modo);
std::string causa_pasta_de_outro_usuario(const std::string& pasta, const std::string& dono);

// A name that the library would read as a URI, whose parameters choose how the files are opened.
std::string causa_nome_de_uri();

// A file that lacks one of the store's tables, at schema `versao` where this build writes
// `versao_atual`: a later version's, or another program's.
std::string causa_sem_as_tabelas(std::int64_t versao, std::int64_t versao_atual);

}  // namespace zelvo::sql
