#include "oracle/lob_locator.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tvx::oracle {

void LobLocator::saveToFile(const std::string& path)
{
    std::string data = read();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("Не удалось открыть файл " + path + ": " + std::strerror(errno));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        // A cut file would pass for the LOB's content: none is left instead.
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            std::filesystem::remove(path, ec);
        throw std::runtime_error("Ошибка записи в файл " + path);
    }
}

void LobLocator::loadFromFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Не удалось открыть файл " + path + ": " + std::strerror(errno));
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad())
        throw std::runtime_error("Ошибка чтения файла " + path);
    seek(0);
    write(buf.str());
    truncate();
}

}  // namespace tvx::oracle
