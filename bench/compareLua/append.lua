local s = ""
for i = 0, 29999 do s = s .. "x" .. (i % 10) end
print("result: " .. #s .. " " .. string.sub(s, 1001, 1010))
