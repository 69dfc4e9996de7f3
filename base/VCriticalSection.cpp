/*
 * Turns the exception of a refused recursive lock into a false result for callers.
 */
#include "base/VCriticalSection.h"

#include <system_error>

bool VCriticalSectionChecked::Enter() {
    try {
        m_lock.lock();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool VCriticalSectionChecked::Leave() {
    m_lock.unlock();
    return true;
}
