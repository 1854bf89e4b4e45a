// Prints the executable targets that CMake defines in one source folder, one per line,
// from the code model of CMake's file API (the caller has asked for it before configuring).
//   node test-targets.mjs <build folder> <source folder relative to the project root>
import fs from 'node:fs';
import path from 'node:path';

const [build, folder] = process.argv.slice(2);
const reply = path.join(build, '.cmake', 'api', 'v1', 'reply');
const index = JSON.parse(fs.readFileSync(
  path.join(reply, fs.readdirSync(reply).filter((f) => f.startsWith('index-')).sort().pop()), 'utf8'));
const model = index.objects.find((o) => o.kind === 'codemodel');
const codemodel = JSON.parse(fs.readFileSync(path.join(reply, model.jsonFile), 'utf8'));
const config = codemodel.configurations[0];
const wanted = new Set(config.directories
  .map((d, i) => [d.source, i])
  .filter(([source]) => source === folder || source.startsWith(`${folder}/`))
  .map(([, i]) => i));
for (const target of config.targets) {
  if (!wanted.has(target.directoryIndex)) continue;
  const detail = JSON.parse(fs.readFileSync(path.join(reply, target.jsonFile), 'utf8'));
  if (detail.type === 'EXECUTABLE') console.log(target.name);
}
