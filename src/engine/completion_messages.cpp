#include "engine/completion_messages.h"

#include <array>
#include <string_view>

#include "text/vx_str_utils.h"

namespace tvx {
namespace {

struct Entry {
    int code;
    std::string_view text;
    bool withRows;
};

constexpr std::array kEntries{
    Entry{1, "Таблица создана", false},
    Entry{2, "Роль включена", false},
    Entry{3, "Вставлено: ", true},
    Entry{4, "Выбрано: ", true},
    Entry{5, "Изменено: ", true},
    Entry{6, "Роль удалена", false},
    Entry{7, "Представление удалено", false},
    Entry{8, "Таблица удалена", false},
    Entry{9, "Удалено: ", true},
    Entry{10, "Представление создано", false},
    Entry{11, "Пользователь удалён", false},
    Entry{12, "Роль создана", false},
    Entry{13, "Последовательность создана", false},
    Entry{14, "Последовательность изменена", false},
    Entry{16, "Последовательность удалена", false},
    Entry{17, "Схема создана", false},
    Entry{18, "Кластер создан", false},
    Entry{19, "Пользователь создан", false},
    Entry{20, "Индекс создан", false},
    Entry{21, "Индекс удален", false},
    Entry{22, "Кластер удалён", false},
    Entry{23, "Index validated", false},
    Entry{24, "Процедура изменена", false},
    Entry{25, "Процедура изменена", false},
    Entry{26, "Таблица изменена", false},
    Entry{27, "Explained", false},
    Entry{28, "Grant succeeded", false},
    Entry{29, "Revoke succeeded", false},
    Entry{30, "Синоним создан", false},
    Entry{31, "Синоним удалён", false},
    Entry{32, "Система изменена", false},
    Entry{33, "Transaction set", false},
    Entry{34, "PL/SQL procedure successfully completed", false},
    Entry{35, "Table(s) locked", false},
    Entry{37, "Таблица переименована", false},
    Entry{38, "Коментарий добавлен", false},
    Entry{39, "Audit succeeded", false},
    Entry{40, "Noaudit succeeded", false},
    Entry{41, "Индекс изменён", false},
    Entry{42, "External database created", false},
    Entry{43, "External database dropped", false},
    Entry{44, "База данных создана", false},
    Entry{45, "База данных изменена", false},
    Entry{46, "Rollback segment created", false},
    Entry{47, "Rollback segment altered", false},
    Entry{48, "Rollback segment dropped", false},
    Entry{49, "Табличное пространство создано", false},
    Entry{50, "Табличное пространство изменено", false},
    Entry{51, "Табличное пространство удалено", false},
    Entry{52, "Сеанс изменён", false},
    Entry{53, "Пользователь изменён", false},
    Entry{54, "Commit complete", false},
    Entry{55, "Rollback complete", false},
    Entry{56, "Savepoint created", false},
    Entry{57, "Control file created", false},
    Entry{58, "Tracing altered", false},
    Entry{59, "Триггер создан", false},
    Entry{60, "Триггер изменён", false},
    Entry{61, "Триггер удалён", false},
    Entry{62, "Таблица проанализированна", false},
    Entry{63, "Индекс проанализирован", false},
    Entry{64, "Cluster analyzed", false},
    Entry{65, "Профиль создан", false},
    Entry{66, "Профиль удалён", false},
    Entry{67, "Профиль изменён", false},
    Entry{68, "Процедура удалена", false},
    Entry{70, "Resource cost altered", false},
    Entry{71, "Snapshot log created", false},
    Entry{72, "Snapshot log altered", false},
    Entry{73, "Snapshot log dropped", false},
    Entry{74, "Snapshot created", false},
    Entry{75, "Snapshot altered", false},
    Entry{76, "Snapshot dropped", false},
    Entry{77, "Тип создан", false},
    Entry{78, "Тип удалён", false},
    Entry{79, "Роль изменена", false},
    Entry{80, "Тип изменён", false},
    Entry{81, "Type body created", false},
    Entry{82, "Type body altered", false},
    Entry{83, "Type body dropped", false},
    Entry{84, "Library dropped", false},
    Entry{85, "Таблица очищена", false},
    Entry{86, "Cluster truncated", false},
    Entry{87, "Bitmapfile created", false},
    Entry{88, "Представление изменено", false},
    Entry{89, "Bitmapfile dropped", false},
    Entry{90, "Ограничение установлено", false},
    Entry{91, "Функция создана", false},
    Entry{92, "Функция изменена", false},
    Entry{93, "Функция удалена", false},
    Entry{94, "Пакет создан", false},
    Entry{95, "Пакет изменён", false},
    Entry{96, "Пакет удалён", false},
    Entry{97, "Тело пакета создано", false},
    Entry{98, "Тело пакета изменено", false},
    Entry{99, "Тело пакета удалено", false},
    Entry{157, "Директория создана", false},
    Entry{158, "Директория удалена", false},
    Entry{159, "Библиотека создана", false},
    Entry{177, "Context created", false},
    Entry{178, "Context dropped", false},
};

}  // namespace

std::string CompletionMessage(int functionCode, long long rowCount)
{
    for (const Entry& e : kEntries) {
        if (e.code == functionCode)
            return e.withRows ? std::string(e.text) + RowsText(rowCount) : std::string(e.text);
    }
    return "Выполнено";
}

}  // namespace tvx
