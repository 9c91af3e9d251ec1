#include "CChanObj.h"

#include "CBiGraph.h"

CChanObj::CChanObj() = default;

CChanObj::~CChanObj()
{
    if (m_pBiGraph)
        m_pBiGraph->ReleaseGraph();
}
