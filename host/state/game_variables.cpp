/*
 * Walks the game's state lists with visitors that share one interface, value for plain variables
 * and pointer for those that point into a table. One visitor writes bytes, another reads and
 * checks them, and the rest collect ranges, describe the layout or find an offset. The bytes carry
 * no names or tags, so writer and reader agree only because both follow the walk of
 * vosk::visit_game_state. A restore assigns each variable as soon as it passes, so a failure
 * midway leaves earlier ones changed; check_game_variables, which makes the same walk without
 * assigning, has to come first.
 */
#include "host/state/game_variables.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/state/byte_order.h"
#include "host/state/interrupt_handlers.h"
#include "host/state/slot_view.h"
#include "host/state/zlib_stream.h"
#include "shell/visit_state.h"

namespace host {
namespace {

// Handler codes are 0 to 255, so -1 cannot be mistaken for one of them.
constexpr std::int32_t kNullIndex = -1;

template <typename T>
struct IsArray : std::false_type {};
template <typename Element, std::size_t N>
struct IsArray<std::array<Element, N>> : std::true_type {};

template <typename T>
constexpr bool kIsHandler = std::is_same_v<T, platform::InterruptHandler>;

// The value of a pointer variable as the state keeps it.
template <typename T, typename Table>
std::int32_t pointer_index(const char* name, T pointer, const Table& table) {
    if (pointer == nullptr) return kNullIndex;
    std::optional<std::int32_t> index;
    if constexpr (kIsHandler<T>) {
        if (const auto code = interrupt_handler_code(pointer)) index = *code;
    } else {
        index = table.index_of(pointer);
    }
    // The game only ever points into its tables; anything else is a fault of ours.
    if (!index) throw std::logic_error(std::string("game variable ") + name + " points nowhere");
    return *index;
}

template <typename T, typename Table>
std::optional<T> pointer_from_index(std::int32_t index, const Table& table) {
    // The optional tells a valid null from a bad index: -1 gives an optional that holds nullptr,
    // while an empty one makes VariableReader::pointer fail.
    if (index == kNullIndex) return T{nullptr};
    if constexpr (kIsHandler<T>) {
        // Checked before the cast to one byte, which would turn 256 into 0 and so accept it as the
        // code of another handler.
        if (index < 0 || index > 255) return std::nullopt;
        return interrupt_handler_at(static_cast<std::uint8_t>(index));
    } else {
        return table.pointer_at(index);
    }
}

class VariableWriter {
  public:
    explicit VariableWriter(bool load_values) : load_values_(load_values) {}

    template <typename T>
    void value(const char*, T& variable, const T& load, const vosk::Range&) {
        // With load_values_ set the bytes come from the lists' load values and do not depend on
        // how far the game has run. Both choices give the same number of bytes, as the types alone
        // decide it.
        put(load_values_ ? load : variable);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T& load, const Table& table) {
        out_.put(pointer_index(name, load_values_ ? load : variable, table));
    }
    std::vector<std::uint8_t> take() { return std::move(out_.bytes()); }
    std::size_t size() { return out_.bytes().size(); }

  private:
    template <typename T>
    void put(const T& value) {
        if constexpr (std::is_integral_v<T>) {
            out_.put(value);
        } else if constexpr (IsArray<T>::value) {
            for (const auto& element : value) put(element);
        } else {
            // A record goes field by field rather than as a block of memory, so its padding and
            // the host's byte order stay out of the state.
            visit_fields(value, [this](const char*, const auto& field) { this->put(field); });
        }
    }

    bool load_values_;
    ByteWriter out_;
};

// Reads the bytes back, every one checked; writes the variables only when asked to.
class VariableReader {
  public:
    VariableReader(std::span<const std::uint8_t> bytes, bool assign)
        : in_(bytes, "game variables"), assign_(assign) {}

    template <typename T>
    void value(const char* name, T& variable, const T&, const vosk::Range& range) {
        // Reads into a copy, so a refused value leaves the variable as it was and a mere check
        // changes nothing.
        T read = variable;
        get(read);
        // The element's name is put together only for the message: the map alone is 8,192
        // elements, read on every load and every rewind step.
        if constexpr (std::is_integral_v<T>) {
            if (!range.allows(read)) refuse(name, read, range);
        } else if constexpr (IsArray<T>::value) {
            // Only integers and arrays directly of integers are held to the range; for records and
            // nested arrays the bytes are just read.
            if constexpr (std::is_integral_v<typename T::value_type>) {
                for (std::size_t i = 0; i < read.size(); ++i) {
                    if (!range.allows(read[i])) {
                        refuse(std::string(name) + "[" + std::to_string(i) + "]", read[i], range);
                    }
                }
            }
        }
        if (assign_) variable = read;
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T&, const Table& table) {
        const auto index = in_.get<std::int32_t>();
        const std::optional<T> pointer = pointer_from_index<T>(index, table);
        if (!pointer) in_.fail(std::string(name) + " has no element " + std::to_string(index));
        if (assign_) variable = *pointer;
    }
    void finish() { in_.finish(); }

  private:
    void refuse(const std::string& name, std::int64_t value, const vosk::Range& range) {
        in_.fail(name + " is " + std::to_string(value) + ", outside " +
                 std::to_string(range.lowest) + ".." + std::to_string(range.highest));
    }

    // Has to match VariableWriter::put branch for branch: one byte more or less here would shift
    // every variable after it.
    template <typename T>
    void get(T& value) {
        if constexpr (std::is_integral_v<T>) {
            value = in_.get<T>();
        } else if constexpr (IsArray<T>::value) {
            for (auto& element : value) get(element);
        } else {
            visit_fields(value, [this](const char*, auto& field) { this->get(field); });
        }
    }

    ByteReader in_;
    bool assign_;
};

// Spells the variables out as text for game_variables_layout. An array foo of three signed 16-bit
// integers gives "foo[3]:i16;", a record pos of two such fields "pos{x:i16,y:i16,}" and a
// semicolon, a pointer bar "bar*;". Ranges, load values and pointer tables are left out, so
// changing those keeps the layout number.
class LayoutWriter {
  public:
    template <typename T>
    void value(const char* name, T&, const T& load, const vosk::Range&) {
        text_ += name;
        describe(load);
        text_ += ';';
    }
    template <typename T, typename Table>
    void pointer(const char* name, T&, const T&, const Table&) {
        text_ += std::string(name) + "*;";
    }
    const std::string& text() const { return text_; }

  private:
    template <typename T>
    void describe(const T& value) {
        if constexpr (std::is_integral_v<T>) {
            text_ += (std::is_signed_v<T> ? ":i" : ":u") + std::to_string(8 * sizeof(T));
        } else if constexpr (IsArray<T>::value) {
            text_ += "[" + std::to_string(value.size()) + "]";
            // The first element speaks for the others, which share its type; the array must not be
            // empty.
            describe(value[0]);
        } else {
            text_ += '{';
            visit_fields(value, [this](const char* field, const auto& part) {
                text_ += field;
                this->describe(part);
                text_ += ',';
            });
            text_ += '}';
        }
    }

    std::string text_;
};

struct RangeLister {
    std::vector<VariableRange> ranges;
    template <typename T>
    void value(const char* name, T&, const T&, const vosk::Range& range) {
        // Variables without bounds are left out, and so are pointers, which are checked against
        // their table instead.
        if (range.bounded) ranges.push_back({name, range.lowest, range.highest});
    }
    template <typename T, typename Table>
    void pointer(const char*, T&, const T&, const Table&) {}
};

// Where one variable begins in the bytes: the variables before it, written out.
struct OffsetFinder {
    std::string_view wanted;
    VariableWriter writer{true};
    std::optional<std::size_t> offset;
    template <typename T>
    void value(const char* name, T& variable, const T& load, const vosk::Range& range) {
        // Taken before the variable is written, so the size so far is its offset: 0 for the first
        // variable, 4 for one that follows a single 32-bit integer.
        if (name == wanted) offset = writer.size();
        writer.value(name, variable, load, range);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T& load, const Table& table) {
        // A pointer is not compared with the wanted name, but its four bytes still have to count
        // towards later offsets.
        writer.pointer(name, variable, load, table);
    }
};

std::vector<std::uint8_t> write_variables(bool load_values) {
    VariableWriter writer(load_values);
    vosk::visit_game_state(writer);
    return writer.take();
}

void read_variables(std::span<const std::uint8_t> bytes, bool assign) {
    VariableReader reader(bytes, assign);
    vosk::visit_game_state(reader);
    // Bytes left over after the last variable are an error too, not only bytes that run out.
    reader.finish();
}

}  // namespace

std::vector<std::uint8_t> game_variables_now() {
    return write_variables(false);
}

std::vector<std::uint8_t> game_variables_at_load() {
    return write_variables(true);
}

void check_game_variables(std::span<const std::uint8_t> bytes) {
    read_variables(bytes, false);
}

void restore_game_variables(std::span<const std::uint8_t> bytes) {
    read_variables(bytes, true);
}

std::vector<VariableRange> game_variable_ranges() {
    RangeLister lister;
    vosk::visit_game_state(lister);
    return std::move(lister.ranges);
}

std::optional<std::uint8_t> level_number_of(std::span<const std::uint8_t> game_variables) {
    // Found once and kept, since the offset depends on the types and order of the variables and
    // not on their values.
    static const std::optional<std::size_t> offset = [] {
        OffsetFinder finder;
        finder.wanted = "level_number";
        vosk::visit_game_state(finder);
        return finder.offset;
    }();
    static const std::size_t size = game_variables_at_load().size();
    // The size is compared before the bytes are indexed, so a span of another length gives no
    // level number instead of a read past its end.
    if (!offset || game_variables.size() != size) return std::nullopt;
    // Takes the variable to be one byte wide; of a wider integer this would be the highest byte.
    return game_variables[*offset];
}

std::uint32_t game_variables_layout() {
    static const std::uint32_t layout = [] {
        LayoutWriter writer;
        vosk::visit_game_state(writer);
        const std::string& text = writer.text();
        return crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }();
    return layout;
}

}  // namespace host
