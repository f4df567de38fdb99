#include "devices/device_settings.h"

#include <string.h>

CDeviceSettings::CDeviceSettings() {
  // A plain record: every field starts zeroed, so a half that no search
  // filled holds null pointers rather than garbage.
  memset((void*)this, 0, sizeof(*this));
  windowed = true;
}

UINT CDeviceSettings::GetAdapterOrdinal() const {
  const CDeviceCombination* combination = GetCombination();
  return combination ? combination->adapterOrdinal : 0;
}

D3DDEVTYPE CDeviceSettings::GetDeviceType() const {
  const CDeviceCombination* combination = GetCombination();
  return combination ? combination->deviceType : (D3DDEVTYPE)0;
}

D3DFORMAT CDeviceSettings::GetBackBufferFormat() const {
  const CDeviceCombination* combination = GetCombination();
  return combination ? combination->backBufferFormat : D3DFMT_UNKNOWN;
}
