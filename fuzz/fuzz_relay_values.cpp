// Arbitrary bytes through the realtime value reader. Every accepted value must
// be written again and read back to the same printed form; copies must equal
// the value wherever equality is defined and print the same.

#include "Helpers/DeSerializerImplementation.h"
#include "Helpers/SerializerImplementation.h"
#include "JString.h"
#include "Object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Relay::Common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Helpers::DeSerializerImplementation reader(data, size);
    for (int values = 0; values < 64 && reader.getRemaining() > 0; ++values) {
        Object value;
        const std::size_t before = reader.getPosition();
        if (!reader.readValue(value)) {
            if (value.getType() != TypeCode::NIL || !reader.hasFailed())
                std::abort();
            break;
        }
        if (reader.getPosition() <= before || reader.getPosition() > size)
            std::abort();
        const JString printed = value.toString(true);
        const JString plain = value.toString(false);

        const Object copy(value);
        if (copy.toString(true) != printed)
            std::abort();

        Helpers::SerializerImplementation writer;
        if (!writer.serialize(value)) {
            // Only text that grew in decoding (an invalid byte becomes the three
            // bytes of U+FFFD) may pass the int16 limit, which takes more than
            // 10922 input bytes.
            if (size <= 10922)
                std::abort();
            continue;
        }
        // Read back from an exact copy, so a read past the written bytes shows.
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<std::size_t>(writer.getSize())]);
        std::memcpy(bytes.get(), writer.getData(), static_cast<std::size_t>(writer.getSize()));
        Helpers::DeSerializerImplementation again(bytes.get(), static_cast<std::size_t>(writer.getSize()));
        Object reread;
        if (!again.readValue(reread) || again.getRemaining() != 0)
            std::abort();
        if (reread.toString(true) != printed || reread.toString(false) != plain)
            std::abort();
        if ((value == copy) != (reread == value))
            std::abort();
    }
    return 0;
}
