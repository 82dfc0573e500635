#pragma once

#include <limits>

namespace tamrick
{
/**
    The result of a conversion of one parameter value, computed again only when the value
    changes: the chain reads its parameters on every call, and a host that sends short blocks
    would otherwise pay a power or a logarithm per call for a value that stands still.
*/
template <typename Result> class CachedConversion
{
public:
    /** convert (value), from the cache when value equals the last one. */
    template <typename Convert> Result get (float value, Convert&& convert)
    {
        if (! (value == key))
        {
            key = value;
            result = convert (value);
        }

        return result;
    }

private:
    float key = std::numeric_limits<float>::quiet_NaN();
    Result result {};
};
} // namespace tamrick
