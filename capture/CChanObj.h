#pragma once

#include <QString>
#include <memory>

class CBiGraph;

// One entry of the channel table: the device's name and its graph, which it owns.
class CChanObj
{
public:
    CChanObj();
    // Deletes the graph, which ends its streaming (joined) first.
    ~CChanObj();
    CChanObj(const CChanObj&) = delete;
    CChanObj& operator=(const CChanObj&) = delete;

    // Fixed once Init has set them; read from any thread afterwards.
    std::unique_ptr<CBiGraph> m_pBiGraph;
    QString m_strChanName;
};
