// The Run value and the user's switch as any program of the user can write
// them: a string value's text is its leading whole units without NUL; the
// program a command starts lies inside it and holds no quote when quoted, no
// blank or tab when not (a quote inside an unquoted one is a letter like any
// other); the switch is off only for a binary value whose first byte is odd. The first input byte
// picks the value's type.
#include <string>
#include <string_view>
#include <vector>

#include "bridge/run_value.h"
#include "promise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const uint32_t type = data[0] % 4;
  const std::vector<uint8_t> value(data + 1, data + size);

  const bool approved = StartupApproved(type, value);
  PROMISE(approved == (type != kRegistryBinary || value.empty() || (value[0] & 1) == 0));

  const std::u16string text = RegistryText(value);
  PROMISE(text.size() <= value.size() / 2);
  PROMISE(text.find(u'\0') == std::u16string::npos);
  for (size_t i = 0; i < text.size(); ++i) {
    PROMISE(text[i] == static_cast<char16_t>(value[2 * i] | value[2 * i + 1] << 8));
  }
  // Ended by a NUL or by the value's last whole unit.
  const size_t end = 2 * text.size();
  PROMISE(end + 1 >= value.size() || (value[end] == 0 && value[end + 1] == 0));

  const std::u16string_view command = text;
  const std::u16string_view program = ProgramOf(command);
  PROMISE(program.data() >= command.data() &&
          program.data() + program.size() <= command.data() + command.size());
  if (!command.empty() && command.front() == u'"') {
    PROMISE(program.data() == command.data() + 1);
    PROMISE(program.find(u'"') == std::u16string_view::npos);
    // Ends at the closing quote, or at the end of a quote never closed.
    const size_t after = program.size() + 1;
    PROMISE(after == command.size() || command[after] == u'"');
  } else {
    PROMISE(program.data() == command.data());
    PROMISE(program.find_first_of(u" \t") == std::u16string_view::npos);
    PROMISE(program.size() == command.size() || command[program.size()] == u' ' ||
            command[program.size()] == u'\t');
  }
  return 0;
}
