/*
 * Installs itself as the message presenter and puts the previous one back on destruction, so
 * nested captures must end in reverse order.
 */
#include "ErrorBoxCapture.h"

ErrorBoxCapture::ErrorBoxCapture()
    : m_previous(setMessagePresenter(this))
{
}

ErrorBoxCapture::~ErrorBoxCapture()
{
    setMessagePresenter(m_previous);
}

MessageAnswer ErrorBoxCapture::present(const MessageRequest& request)
{
    if (request.type == DialogType::Error) {
        if (!m_failed)
            m_first = request.text;
        m_failed = true;
        return {mrOk, false};
    }
    return m_previous ? m_previous->present(request) : MessageAnswer{mrOk, false};
}
