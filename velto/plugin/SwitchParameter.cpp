#include "SwitchParameter.h"

namespace velto
{
float SwitchParameter::getValue() const
{
    return get() ? 1.0f : 0.0f;
}
} // namespace velto
