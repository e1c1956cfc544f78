/*
 * Builds the server-time request URL from the configuration during init.
 */
#include "tgn/cServerTime.h"

namespace tgn {

void cServerTime::init(const cConfigParams& params)
{
    m_initialized = true;
    m_url = params.get("loginService") + params.get("applicationSlug") + "/get_server_time";
}

} // namespace tgn
