/*
 * Creates and destroys the channel entries here, where CBiGraph is a complete type that unique_ptr
 * can delete.
 */
#include "CChanObj.h"

#include "CBiGraph.h"

CChanObj::CChanObj() = default;

CChanObj::~CChanObj() = default;
