// The routines of stamp/link_args.h.
#include "link_args.h"

#include "stamp.h"
#include "support/path.h"

namespace sk_stamp {

namespace {

// 1 when the normalised path is root or lies below it.
bool inside(const std::string &path, const std::string &root)
{
    // A bare prefix test is not enough: with root "/b/lib" the path "/b/libx" passes here and is
    // turned away below, where the character after the root must be '/'. A root that ends in '/'
    // itself, such as "/", needs no further separator.
    if (path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == '/' || path[root.size()] == '/';
}

// Goes by the look of the word, not by a list of known options: "-o" and a misspelt "--foo" both
// claim the next word, while "-" and "--deplib=x" do not.
bool takes_value(const std::string &arg)
{
    return arg.size() > 1 && arg[0] == '-' && arg != "--help" && arg != "-h" && arg != "--version" &&
           !(arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos);
}

} // namespace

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

std::string library_dir(const std::string &file)
{
    // The base is a pointer into file's own characters, so the difference is the length of the
    // directory part with its separator: "/b/lib/libx.so" leaves "/b/lib/", which loses its last
    // '/' below, while "/libx.so" leaves "/" and keeps it.
    const char *base = sk_base_by(file.c_str(), host_dos);
    std::string dir = file.substr(0, (size_t)(base - file.c_str()));
    // The separator before the name, unless it is the root's own.
    size_t root = sk_has_drive(dir.c_str(), host_dos) ? 3 : 1;
    if (dir.size() > root && sk_is_sep(dir.back(), host_dos))
        dir.pop_back();
    return dir.empty() ? "." : dir;
}

std::string recorded_dir(const std::string &dir, const std::string &tree,
                         const std::string &launcher_dir)
{
    if (tree.empty() || !host_absolute(dir) || !host_absolute(tree))
        return dir;
    // Normalised before the comparison, or "/b/../c" would pass as lying in "/b". With tree "/b"
    // and the launcher in "/b/bin", "/b/lib" becomes "../lib".
    const std::string root = normalise(tree), from = normalise(launcher_dir), to = normalise(dir);
    if (!inside(to, root) || !inside(from, root))
        return dir;
    return relative_path(from, to);
}

bool resolve_args(const std::vector<std::string> &args, const std::string &cwd,
                  std::vector<std::string> &out, std::string &output, std::string &why)
{
    // Each option and its value, for the values that name the others.
    struct pair {
        std::string name, value;
        size_t words;
        bool valued;
    };
    // Two passes: --relative-within and -o may stand after the directories they affect, so their
    // values are collected before any directory is rewritten. The last of each wins.
    std::vector<pair> pairs;
    std::string tree;
    output.clear();
    for (size_t i = 0; i < args.size(); i++) {
        pair p = {args[i], "", 1, true};
        size_t eq = args[i].find('=');
        if (args[i].compare(0, 2, "--") == 0 && eq != std::string::npos) {
            p.name = args[i].substr(0, eq);
            p.value = args[i].substr(eq + 1);
        } else if (takes_value(args[i]) && i + 1 < args.size()) {
            // The next word is the value even when it begins with '-'.
            p.value = args[i + 1];
            p.words = 2;
        } else if (p.name == "--relative-within" || p.name == "--lib-dir-of") {
            why = "option " + p.name + " needs a value";
            return false;
        } else {
            // A plain word, or an option at the very end without its value, is passed on as it is
            // for stamp() to refuse.
            p.valued = false;
        }
        if (p.name == "--relative-within")
            tree = p.value;
        else if (p.name == "-o" || p.name == "--output")
            output = p.value;
        pairs.push_back(p);
        i += p.words - 1;
    }
    const std::string launcher = output.empty() || host_absolute(output) ? output : cwd + "/" + output;
    // Output "bin/x" with cwd "/b" gives "/b/bin/x/..", normalised to "/b/bin". Without an
    // absolute launcher path there is no directory to be relative to, and clearing tree makes
    // recorded_dir return each directory unchanged.
    const std::string launcher_dir = host_absolute(launcher) ? normalise(launcher + "/..") : "";
    if (launcher_dir.empty())
        tree.clear();

    out.clear();
    std::vector<std::string> found;
    // The index in args of the current pair's first word. The word counts of the pairs add up to
    // args' size, so other options are copied in their original spelling, as one word or two.
    size_t at = 0;
    for (const pair &p : pairs) {
        if ((p.name == "--exe-path-dir" || p.name == "--lib-path-dir") && p.valued) {
            out.push_back(p.name);
            out.push_back(recorded_dir(p.value, tree, launcher_dir));
        } else if (p.name == "--lib-dir-of") {
            if (!p.value.empty()) {
                std::string dir = recorded_dir(library_dir(p.value), tree, launcher_dir);
                bool seen = false;
                for (const std::string &f : found)
                    seen = seen || f == dir;
                // Compared in the form to be recorded: two libraries in one directory add it once,
                // at the place of the first.
                if (!seen) {
                    found.push_back(dir);
                    out.push_back("--lib-path-dir");
                    out.push_back(dir);
                }
            }
        } else if (p.name != "--relative-within") {
            out.insert(out.end(), args.begin() + at, args.begin() + at + p.words);
        }
        at += p.words;
    }
    return true;
}

} // namespace sk_stamp
