// The routines of stamp/link_args.h.
#include "link_args.h"

namespace sk_stamp {

std::vector<std::string> arg_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    // "a\n\nb" gives "a", "" and "b". "a\n" gives "a" alone, because at then equals the text's
    // size and no empty line is added for what follows the last line feed.
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        // For a last line without "\n" this is one past the size, which ends the loop just the
        // same.
        at = end + 1;
    }
    return lines;
}

namespace {
// Later matches overwrite earlier ones, so a final "--sk-args=" with nothing after it gives the
// same empty result as no match.
std::string last_value(const std::vector<std::string> &words, const std::string &key)
{
    std::string file;
    for (const std::string &word : words)
        if (word.compare(0, key.size(), key) == 0)
            file = word.substr(key.size());
    return file;
}
} // namespace

std::string sk_args_file(const std::vector<std::string> &words)
{
    return last_value(words, "--sk-args=");
}

std::string sk_each_file(const std::vector<std::string> &words)
{
    return last_value(words, "--sk-each=");
}

bool list_blocks(const std::string &text, std::vector<std::vector<std::string>> &blocks, std::string &why)
{
    // On a refusal blocks keeps the launchers completed before the bad line; a caller has to go by
    // the result, not by the contents.
    blocks.clear();
    std::vector<std::string> block;
    size_t number = 0;
    for (const std::string &line : arg_lines(text)) {
        number++;
        // An empty line closes a launcher. Several in a row add nothing, since an empty block is
        // not stored: "=-o\n=x\n\n\n" is one block of "-o" and "x".
        if (line.empty()) {
            if (!block.empty())
                blocks.push_back(block);
            block.clear();
        } else if (line[0] == '=') {
            block.push_back(line.substr(1));
        } else {
            why = "line " + std::to_string(number) + " is neither an argument ('=' and its text) nor empty";
            return false;
        }
    }
    // The last launcher counts even when the list ends without its empty line.
    if (!block.empty())
        blocks.push_back(block);
    return true;
}

} // namespace sk_stamp
