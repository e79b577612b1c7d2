/*
 * Reset stores the new handle first, then closes the old one unless equal.
 */
#include "UniqueHandle.h"

void UniqueHandle::Reset(HANDLE handle) {
  const HANDLE held = m_handle;
  m_handle = Normal(handle);
  if (held && held != m_handle) CloseHandle(held);
}
