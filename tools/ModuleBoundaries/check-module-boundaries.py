#!/usr/bin/env python3
"""Keeps the engine's layers apart.

The top-level CMakeLists lists the modules in dependency order, lowest first.
Each module's orvel_module() call names its libraries, its public headers
(PUBLIC_HEADERS, paths or wildcards relative to the module folder) and the
files of other modules that may see all of it (FRIENDS, paths or wildcards
relative to the root: the one door through which the engine reaches a
runtime). Its CMakeLists may add programs and libraries (add_executable,
add_library), fuzz entry points (orvel_fuzz_target) and further links
(target_link_libraries); its variables, loops and functions are expanded as
CMake expands them.

Every file of a module is compiled for a target: the library, its stand-in
library (Stubs/, <name>Stubs over the library), its tests (Tests/ and
TestSupport/, <name>Tests), its benchmarks or one of its programs. What the
target links, directly or not, is its link closure. A file may include:
  - any file of its own module (product code: not its test code);
  - a public header of a module in its link closure, or a header of a
    stand-in library in it (Stubs/);
  - from test code (the tests, the benchmarks, a program with a source in
    a test folder), also a header under TestSupport/ of a module in its
    closure;
  - all of a module in its closure whose FRIENDS name the file.
A file may not declare and call a function that only a module outside its
closure defines (an include spared by a declaration of one's own).
A module links only modules below it, for every one of its targets.

Every source kind is read (.h .hpp .cpp .c .inl .inc .y .l), and both quoted
and angle-bracket includes of the tree's files.

Usage: check-module-boundaries.py [root]    exit status 1 on any breach.
"""
import fnmatch
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import module_headers  # noqa: E402
from module_headers import SOURCE_SUFFIXES, TEST_FOLDERS  # noqa: E402

KEYWORDS = {"NAME", "LIBS", "TEST_LIBS", "EXCLUDE", "PUBLIC_HEADERS", "FRIENDS", "TEST_ENVIRONMENT", "THREAD_TESTS"}
SCOPES = {"PRIVATE", "PUBLIC", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE"}
TARGET_KINDS = {"STATIC", "SHARED", "OBJECT", "MODULE", "WIN32", "MACOSX_BUNDLE", "EXCLUDE_FROM_ALL"}
# The replay of a fuzz entry point's corpus (orvel_fuzz_target without OWN_MAIN).
CORPUS_RUNNER = "Runtime/Core/TestSupport/Fuzz/CorpusRunner.cpp"


def read_text(path):
    with open(path, errors="replace") as source:
        return source.read()


def read_module_list(root):
    for name, values in cmake_commands(read_text(os.path.join(root, "CMakeLists.txt"))):
        if name == "set" and values[:1] == ["ORVEL_MODULES"]:
            return values[1:]
    sys.exit("check-module-boundaries: no ORVEL_MODULES list in CMakeLists.txt")


# Reading a module's CMakeLists: its commands are run as CMake would run them
# as far as the module's targets go. Variables are expanded (${...}, also
# inside an argument, and the lists that set() and list(APPEND) build),
# foreach() bodies are run once per item, and the functions and macros a file
# defines are run at each call with their parameters bound. Conditions are not
# evaluated: what any branch of an if() links or compiles counts. Variables set
# outside the file (found packages, cached paths) name nothing of the tree and
# expand to nothing.
ROOT_MARK = "\x00root"


def cmake_commands(text):
    """(command name, arguments) for each command of a CMake file: quoted
    arguments unescaped, comments and nested parentheses left out."""
    found = []
    index, length = 0, len(text)
    while index < length:
        char = text[index]
        if char == "#":
            end = text.find("\n", index)
            index = length if end < 0 else end
            continue
        match = re.compile(r"([A-Za-z_]\w*)\s*\(").match(text, index)
        if not match:
            index += 1
            continue
        index = match.end()
        arguments, depth, current, quoted_token = [], 1, "", False
        while index < length and depth > 0:
            char = text[index]
            if char == '"':
                index += 1
                while index < length and text[index] != '"':
                    if text[index] == "\\" and index + 1 < length:
                        following = text[index + 1]
                        current += {"n": "\n", "t": "\t", ";": "\\;"}.get(following, following)
                        index += 2
                        continue
                    current += text[index]
                    index += 1
                quoted_token = True
            elif char == "#" and not current:
                end = text.find("\n", index)
                index = length if end < 0 else end
                continue
            elif char.isspace() or char in "()":
                if current or quoted_token:
                    arguments.append(current)
                current, quoted_token = "", False
                depth += {"(": 1, ")": -1}.get(char, 0)
            else:
                current += char
            index += 1
        found.append((match.group(1).lower(), arguments))
    return found


def expand_argument(argument, variables):
    """The argument's values: ${name} replaced (innermost first), the result
    split into a list at its semicolons; an unknown variable is empty."""
    reference = re.compile(r"\$\{(\w+)\}")
    for _ in range(16):
        expanded = reference.sub(lambda m: ";".join(variables.get(m.group(1), [])), argument)
        if expanded == argument:
            break
        argument = expanded
    return [item for item in re.split(r"(?<!\\);", argument) if item]


def run_commands(commands, variables, functions, out, depth=0):
    """Appends (name, expanded arguments) of each command the file runs."""
    index = 0
    while index < len(commands):
        name, arguments = commands[index]
        if name in ("foreach", "function", "macro"):
            closing = {"foreach": "endforeach", "function": "endfunction", "macro": "endmacro"}[name]
            nesting, end = 1, index + 1
            while end < len(commands) and nesting:
                nesting += {name: 1, closing: -1}.get(commands[end][0], 0)
                end += 1
            body = commands[index + 1:end - 1]
            index = end
            if name == "foreach":
                values = [v for a in arguments[1:] for v in expand_argument(a, variables)]
                if values[:1] == ["IN"]:
                    items = []
                    mode = None
                    for value in values[1:]:
                        if value in ("LISTS", "ITEMS", "ZIP_LISTS"):
                            mode = value
                        elif mode == "LISTS":
                            items.extend(variables.get(value, []))
                        else:
                            items.append(value)
                    values = items
                elif len(values) >= 2 and values[0] == "RANGE":
                    values = []
                for value in values:
                    variables[arguments[0]] = [value]
                    run_commands(body, variables, functions, out, depth)
            elif arguments:
                functions[arguments[0].lower()] = (arguments[1:], body)
            continue
        index += 1
        values = [v for a in arguments for v in expand_argument(a, variables)]
        if name in functions and depth < 8:
            parameters, body = functions[name]
            scope = dict(variables)
            for position, parameter in enumerate(parameters):
                scope[parameter] = values[position:position + 1]
            scope["ARGN"] = values[len(parameters):]
            scope["ARGV"] = values
            run_commands(body, scope, functions, out, depth + 1)
        elif name == "set" and values:
            kept = []
            for value in values[1:]:
                if value in ("CACHE", "PARENT_SCOPE"):
                    break
                kept.append(value)
            variables[values[0]] = kept
        elif name == "list" and len(values) >= 2 and values[0] in ("APPEND", "PREPEND"):
            old = variables.get(values[1], [])
            variables[values[1]] = old + values[2:] if values[0] == "APPEND" else values[2:] + old
        else:
            out.append((name, values))


def keyword_arguments(values, keywords):
    args, current = {}, None
    for value in values:
        if value in keywords:
            current = args.setdefault(value, [])
        elif current is not None:
            current.append(value)
    return args


def parse_cmake(root, folder):
    """The folder's orvel_module() arguments, its further targets (programs,
    libraries, fuzz entry points: name -> root-relative sources) and the links
    of each target."""
    path = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.exists(path):
        return None
    variables = {"CMAKE_CURRENT_SOURCE_DIR": [f"{ROOT_MARK}/{folder}"], "PROJECT_SOURCE_DIR": [ROOT_MARK],
                 "CMAKE_SOURCE_DIR": [ROOT_MARK], "CMAKE_CURRENT_LIST_DIR": [f"{ROOT_MARK}/{folder}"]}
    ran = []
    run_commands(cmake_commands(read_text(path)), variables, {}, ran)

    def source_path(source):
        if source.startswith(ROOT_MARK + "/"):
            return os.path.normpath(source[len(ROOT_MARK) + 1:])
        if source.startswith(ROOT_MARK) or os.path.isabs(source):
            return None
        return os.path.normpath(os.path.join(folder, source))

    args = None
    programs, links = {}, {}
    for name, values in ran:
        if name == "orvel_module" and args is None:
            args = keyword_arguments(values, KEYWORDS)
        elif name in ("add_executable", "add_library") and values:
            if any(v in ("IMPORTED", "ALIAS", "INTERFACE") for v in values[1:]):
                continue
            sources = [v for v in values[1:] if not v.startswith("$<") and v not in TARGET_KINDS]
            programs[values[0]] = [s for s in map(source_path, sources) if s]
        elif name == "orvel_fuzz_target":
            fuzz = keyword_arguments(values, {"NAME", "SOURCE", "CORPUS", "LIBS", "LABEL", "OWN_MAIN"})
            if fuzz.get("NAME"):
                target = fuzz["NAME"][0] + "FuzzCorpus"
                programs[target] = [s for s in map(source_path, fuzz.get("SOURCE", [])) if s]
                if "OWN_MAIN" not in fuzz:
                    programs[target].append(CORPUS_RUNNER)
                links.setdefault(target, []).extend(fuzz.get("LIBS", []))
        elif name == "target_link_libraries" and values:
            links.setdefault(values[0], []).extend(v for v in values[1:] if v not in SCOPES and not v.startswith("$<"))
    if args is None:
        return None
    return args, programs, links


class Module:
    def __init__(self, folder, rank, parsed):
        args, programs, links = parsed
        self.folder = folder
        self.rank = rank
        self.name = (args.get("NAME") or [folder])[0]
        self.libs = args.get("LIBS", [])
        self.test_libs = args.get("TEST_LIBS", [])
        self.public = args.get("PUBLIC_HEADERS", [])
        self.friends = args.get("FRIENDS", [])
        self.exclude = args.get("EXCLUDE", [])
        self.programs = programs
        self.links = links

    def is_public(self, header):
        relative = header[len(self.folder) + 1:]
        return any(fnmatch.fnmatchcase(relative, pattern) for pattern in self.public)

    def is_friend(self, path):
        return any(fnmatch.fnmatchcase(path, pattern) for pattern in self.friends)

    def targets(self):
        """Each target of the module folder with what it links."""
        found = {
            self.name: list(self.libs) + self.links.get(self.name, []),
            self.name + "Stubs": [self.name] + self.links.get(self.name + "Stubs", []),
        }
        for kind in ("Tests", "GCTests"):
            exe = self.name + kind
            found[exe] = [self.name] + list(self.test_libs) + self.links.get(exe, [])
        exe = self.name + "Benchmarks"
        found[exe] = [self.name] + self.links.get(exe, [])
        for program in self.programs:
            found[program] = list(self.links.get(program, []))
        return found

    def is_test_target(self, target):
        """Whether the target compiles test code, and so sees the test support
        headers of what it links: the tests and benchmarks, and a program with
        a source in a test folder (as cmake/OrvelModuleHeaders.cmake marks it)."""
        if target in self.programs:
            return any(re.search(r"(^|/)(Tests|TestSupport|Benchmarks)/", s) for s in self.programs[target])
        return target in (self.name + "Tests", self.name + "GCTests", self.name + "Benchmarks")


def relative_part(path, folder):
    return path[len(folder) + 1:]


def is_test_code(path):
    return any(f"/{folder}/" in f"/{path}" for folder in TEST_FOLDERS)


def is_test_support(path):
    return "/TestSupport/" in f"/{path}"


def is_stub(module, path):
    return relative_part(path, module.folder).startswith("Stubs/")


class Tree:
    def __init__(self, root):
        self.root = root
        folders = read_module_list(root)
        self.modules = []
        for rank, folder in enumerate(folders):
            parsed = parse_cmake(root, folder)
            if parsed is not None:
                self.modules.append(Module(folder, rank, parsed))
        self.by_name = {m.name: m for m in self.modules}
        # Target name -> (module, what it links).
        self.targets = {}
        for module in self.modules:
            for target, links in module.targets().items():
                self.targets[target] = (module, links)
        self._closures = {}
        self._owners = {}

    def module_of(self, path):
        if path not in self._owners:
            owners = [m for m in self.modules if path.startswith(m.folder + "/")]
            self._owners[path] = max(owners, key=lambda m: len(m.folder)) if owners else None
        return self._owners[path]

    def closure(self, target):
        """The targets a target links, directly or not (itself included)."""
        if target in self._closures:
            return self._closures[target]
        seen = set()
        pending = [target]
        while pending:
            name = pending.pop()
            if name in seen or name not in self.targets:
                continue
            seen.add(name)
            pending.extend(self.targets[name][1])
        self._closures[target] = seen
        return seen

    def targets_of(self, module, path):
        """The targets a file of the module is compiled for."""
        relative = relative_part(path, module.folder)
        named = [p for p, sources in module.programs.items() if path in sources]
        if named:
            return named
        top = relative.split("/", 1)[0]
        if top == "Stubs":
            return [module.name + "Stubs"]
        if top in ("Tests", "TestSupport"):
            return [module.name + "Tests", module.name + "GCTests"]
        if top == "Benchmarks":
            return [module.name + "Benchmarks"]
        if any(re.search(pattern, "/" + path) for pattern in module.exclude):
            # Outside the library: the files of its programs.
            return list(module.programs) or [module.name]
        return [module.name]

    def sees(self, path, module):
        """The modules a file may reach, the stand-in libraries among them, and
        whether every target it is compiled for is test code."""
        modules, stubs = set(), set()
        targets = self.targets_of(module, path)
        test_targets = all(module.is_test_target(t) for t in targets)
        for target in targets:
            for name in self.closure(target):
                owner = self.targets[name][0]
                modules.add(owner.name)
                if name == owner.name + "Stubs":
                    stubs.add(owner.name)
        modules.add(module.name)
        return modules, stubs, test_targets


def check_links(tree):
    breaches = []
    for module in tree.modules:
        for target, links in module.targets().items():
            kind = ("tests" if target.endswith("Tests") else "benchmarks" if target.endswith("Benchmarks")
                    else "stand-ins" if target.endswith("Stubs") else "library" if target == module.name
                    else f"program {target}")
            for lib in links:
                entry = tree.targets.get(lib)
                if entry is None:
                    continue
                other = entry[0]
                if other.rank > module.rank or (target == module.name and lib == module.name + "Stubs"):
                    breach = f"{module.folder}/CMakeLists.txt: the {kind} of {module.name} link {lib}, which is not below it"
                    if breach not in breaches:
                        breaches.append(breach)
        base = os.path.join(tree.root, module.folder)
        files = [os.path.relpath(os.path.join(d, f), base) for d, _, names in os.walk(base) for f in names]
        for pattern in module.public:
            if not fnmatch.filter(files, pattern):
                breaches.append(f"{module.folder}/CMakeLists.txt: the public header {pattern} does not exist")
    return breaches


def check_include(tree, path, module, header, seen_modules, seen_stubs, test_targets):
    owner = tree.module_of(header)
    if owner is None:
        return None
    test_code = is_test_code(path)
    if not test_code and (is_test_code(header) or is_test_support(header)):
        return "test code, from product code"
    if owner is module:
        if is_stub(owner, header) and not is_stub(owner, path) and owner.name not in seen_stubs:
            return f"a header of {owner.name}Stubs, which is not linked there"
        return None
    if owner.name not in seen_modules:
        return f"a header of {owner.name}, which {module.name} does not link there"
    if owner.is_friend(path):
        return None
    if is_stub(owner, header):
        return None if owner.name in seen_stubs else f"a header of {owner.name}Stubs, which is not linked there"
    if is_test_support(header):
        return None if test_targets else f"a test support header of {owner.name}, which only test code sees"
    if not owner.is_public(header):
        return f"a private header of {owner.name}"
    return None


# Declarations of functions (at namespace or block scope) and their definitions.
CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "static_assert",
           "defined", "new", "delete", "throw", "case"}
SIGNATURE = re.compile(r"(?:^|[\s*&>:])(~?\w+)\s*\(([^()]|\([^()]*\))*\)\s*(?:const|noexcept|override|final|\s)*"
                       r"(?:->\s*[\w:<>,\s*&]+)?$")


def scrub(text):
    """The text without comments, string and character literals, or
    preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'', '""', text)
    return "\n".join("" if line.lstrip().startswith("#") else line for line in text.splitlines())


# At block scope a declaration reads like a direct initialisation
# (`Walker walker(speed);`): only one with a built-in return type, or extern,
# counts.
BLOCK_DECLARATION = re.compile(r"(extern\s+(\"\"\s*)?[\w:<>*&\s]+|(static\s+)?(const\s+)?"
                               r"(void|bool|int|unsigned|float|double|char|long|short|size_t|std::\w+)[\s*&]+)"
                               r"~?\w+\s*\([^()]*\)\s*(noexcept)?\s*$")


DELIMITER = re.compile(r"[{};]")
NAMESPACE_HEAD = re.compile(r'\b(namespace(\s+[\w:]+)?|extern\s*""\s*)\s*$')
CLASS_HEAD = re.compile(r"\b(class|struct|union|enum)\b[^()]*$")


def scoped_statements(text):
    """(statement text, '{' or ';') for each function head at namespace scope
    and each declaration at namespace or block scope (not in a class body)."""
    statements = []
    stack = []  # "namespace", "class" or "block" for each open brace
    start = 0
    for delimiter in DELIMITER.finditer(text):
        index, char = delimiter.start(), delimiter.group()
        statement = text[start:index]
        innermost = stack[-1] if stack else "namespace"
        if char == "{":
            if NAMESPACE_HEAD.search(statement):
                kind = "namespace"
            elif CLASS_HEAD.search(statement):
                kind = "class"
            else:
                kind = "block"
            if innermost == "namespace" and kind == "block":
                statements.append((statement, "{"))
            stack.append(kind)
        elif char == "}":
            if stack:
                stack.pop()
        elif innermost == "namespace":
            statements.append((statement, ";"))
        elif (innermost == "block" and "(" in statement and statement.rstrip().endswith((")", "noexcept"))
              and BLOCK_DECLARATION.match(" ".join(statement.split()))):
            statements.append((statement, ";"))
        start = index + 1
    return statements


def function_name(statement):
    statement = " ".join(statement.split())
    if "=" in statement.split("(", 1)[0] or statement.startswith(("using ", "typedef ", "template <", "friend ")):
        return None
    match = SIGNATURE.search(statement)
    if not match:
        return None
    name = match.group(1)
    before = statement[:match.start(1)].strip()
    # A declaration names a return type first; a call or macro does not.
    if name in CONTROL or not before:
        return None
    return name


def declarations_and_definitions(text):
    declared, defined = set(), set()
    for statement, end in scoped_statements(scrub(text)):
        head = statement.strip()
        qualified = re.search(r"(\w+)\s*::\s*~?\w+\s*\(", head)
        name = function_name(head)
        if name is None:
            continue
        if end == "{":
            if not qualified:
                defined.add(name)
        elif not qualified:
            declared.add(name)
    return declared, defined


def check(root):
    tree = Tree(root)
    breaches = check_links(tree)

    sources = []
    for module in tree.modules:
        base = os.path.join(root, module.folder)
        for directory, subfolders, files in os.walk(base):
            subfolders[:] = sorted(s for s in subfolders if not s.startswith(".") and not s.startswith("build"))
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(directory, file), root)
                if tree.module_of(path) is module:
                    sources.append((path, module))

    # Functions defined by each module's product code, and the headers
    # declaring them.
    texts = {path: read_text(os.path.join(root, path)) for path, _ in sources}
    definers = {}
    header_declarers = {}
    parsed = {}
    for path, module in sources:
        declared, defined = declarations_and_definitions(texts[path])
        parsed[path] = declared - defined
        if tree.targets_of(module, path) != [module.name] or is_test_code(path):
            continue
        for name in defined:
            definers.setdefault(name, set()).add(module.name)
        if path.endswith(module_headers.HEADER_SUFFIXES):
            for name in declared:
                header_declarers.setdefault(name, set()).add(module.name)

    for path, module in sources:
        seen_modules, seen_stubs, test_targets = tree.sees(path, module)
        for number, _, included in module_headers.includes_of(os.path.join(root, path)):
            header = module_headers.resolve(root, path, included)
            if header is None:
                continue
            problem = check_include(tree, path, module, header, seen_modules, seen_stubs, test_targets)
            if problem:
                breaches.append(f"{path}:{number}: includes {included}, {problem}")
        is_source = not path.endswith(module_headers.HEADER_SUFFIXES) or path.endswith(".inc")
        scrubbed = None
        for name in sorted(parsed[path]):
            owners = definers.get(name, set())
            if not owners or owners & seen_modules:
                continue
            if not is_source and not (header_declarers.get(name, set()) & owners):
                continue
            scrubbed = scrubbed if scrubbed is not None else scrub(texts[path])
            if len(re.findall(rf"\b{re.escape(name)}\s*\(", scrubbed)) < 2:
                continue
            line = 1 + texts[path][:texts[path].find(name)].count("\n") if name in texts[path] else 1
            breaches.append(f"{path}:{line}: declares and calls {name}, which only "
                            f"{', '.join(sorted(owners))} defines, outside what {module.name} links")
    return breaches


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    breaches = check(root)
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"check-module-boundaries: {len(breaches)} breaches of the module boundaries")
        return 1
    print("check-module-boundaries: every include and link stays within the module boundaries")
    return 0


if __name__ == "__main__":
    sys.exit(main())
